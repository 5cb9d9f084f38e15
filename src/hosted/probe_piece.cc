// The probe's name and piece where there is a C library (Linux, Windows):
// the long name, a piece of 64 KiB, for few reads, and room for the
// counts of files up to 4 GiB (113 MiB, of which a file touches only what
// it uses: 14 bytes for each 512 of the file).
#include "probe/probe_file.h"

const char PROBE_NAME[] = "zurpa-probe";

ProbePiece probe_piece()
{
    static unsigned char piece[1 << 16];
    static CandidateCounts counts[detector_kept_entries(1ULL << 32)];
    return {piece, sizeof piece, counts, sizeof counts / sizeof counts[0]};
}
