// zurpa-probe's driver: the options, one line per file and the status.
#pragma once

#include <cstdio>

#include "detector.h"

// One file's status is its answer; with several files, the largest.
inline constexpr int PROBE_SIGNED = 0;
inline constexpr int PROBE_UNSIGNED = 1;
inline constexpr int PROBE_PART_WAY = 2;
inline constexpr int PROBE_CANNOT_TELL = 3;
inline constexpr int PROBE_CANNOT_READ = 4;
inline constexpr int PROBE_USAGE = 5;

// The whole program: takes the argument vector, returns the exit status.
int probe_main(int argc, char* argv[]);

// Feeds the first length bytes of the open stream through the detector, pass
// after pass from the stream's position at the call, into the piece of
// memory given. False when a read fails or the file ends before length.
bool probe_stream(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, SampleVerdict& verdict);
