// Holding the signals that would stop a run part-way. A converted file
// carries no mark, so one left half converted could never be mended.
#pragma once

// From here on SIGINT, SIGTERM and, where the system has them, SIGHUP and
// SIGBREAK are noted instead of acted on. One that the caller ignores stays
// ignored.
void hold_interrupts();

// Puts the actions back; if a held signal came meanwhile, ends the process
// by the first of them in the default way, so that whoever started the run
// sees it interrupted.
void release_interrupts();
