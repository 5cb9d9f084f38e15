// zurpa-probe's driver: the options, one line per file and the status.
#pragma once

// The whole program: takes the argument vector, returns the exit status.
int probe_main(int argc, char* argv[]);
