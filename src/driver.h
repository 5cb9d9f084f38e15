// The command driver: the tool's entry and the block loop behind it.
#pragma once

#include <cstdio>

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_NOT_FOUND = 3;
inline constexpr int STATUS_IO_ERROR = 4;
// A failure whose repair failed too: past the N of the line the bytes may
// be in either form or lost.
inline constexpr int STATUS_DISK_FAILED = 6;

// The whole tool: takes the argument vector, returns the exit status.
int zurpa_main(int argc, char* argv[]);

// Converts the open sample stream in place, block after block, reporting
// each phase on console under display_name, then closes the stream.
// Returns STATUS_OK, STATUS_IO_ERROR or STATUS_DISK_FAILED.
int convert_stream(std::FILE* stream, const char* display_name, std::FILE* console);
