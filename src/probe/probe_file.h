// zurpa-probe's seam to the file: how each system opens a file for reading
// alone and what it can tell about it. Each system's folder has its side.
#pragma once

#include <cstddef>
#include <cstdio>

#include "detector/detector.h"

// The program's name in its usage and help texts: zurpa-probe, or ZPROBE on
// DOS, where names have eight letters.
extern const char PROBE_NAME[];

// Opens the named file for reading alone, in binary mode, and returns the
// stream only when it is a file the probe reads: a regular file, not one of
// the kernel's own; length is then its length. A read-only file, or one that
// a zurpa run holds, is read like any other. Returns nullptr otherwise.
std::FILE* open_probe(const char* name, unsigned long long& length);

// Moves the stream that open_probe gave to the offset from the file's
// start, for the file's last bytes; false when that fails.
bool seek_probe(std::FILE* stream, unsigned long long offset);

// Memory for one piece of the file: large where memory is plenty, for few
// reads; on DOS small enough to share the program's one segment.
// Beside it, room for the detector's counts at each page and block end of
// the first pass, so that a file that needs a second pass is read once:
// entries of them, one per 4 KiB or so of the longest file read once.
struct ProbePiece {
    unsigned char* bytes;
    std::size_t size;
    CandidateCounts* counts;
    std::size_t count_entries;
};
ProbePiece probe_piece();
