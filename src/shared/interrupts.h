// Holding the signals that would stop a run part-way. A converted file
// carries no mark, so one left half converted could never be mended.
#pragma once

// From here on what would end the process from outside (signals sent by
// another process or the terminal; Ctrl-C, Ctrl-Break and a closed console
// window on Windows and DOS) is noted instead of acted on. One that the
// caller ignores stays ignored.
void hold_interrupts();

// Puts the actions back; if something was held meanwhile, ends the process
// as the first of them would have, so that whoever started the run sees it
// interrupted.
void release_interrupts();
