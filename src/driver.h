// The command driver: the tool's entry and the block loop behind it.
#pragma once

#include <cstdio>

#include "exit_status.h"
#include "sample_file.h"

// The whole tool: takes the argument vector, returns the exit status.
int zurpa_main(int argc, char* argv[]);

// Converts the open sample in place, block after block, reporting each
// phase on console under display_name, then closes its stream. Returns
// STATUS_OK, STATUS_IO_ERROR or STATUS_DISK_FAILED.
int convert_sample(Sample& sample, const char* display_name, std::FILE* console);
