// The probe's name and piece where there is a C library (Linux, Windows):
// the long name, a piece of 64 KiB, for few reads, and room for the
// counts of files up to 4 GiB (13 MiB, of which a file touches what it
// uses).
#include "probe/probe_file.h"

const char PROBE_NAME[] = "zurpa-probe";

ProbePiece probe_piece()
{
    static unsigned char piece[1 << 16];
    // A page's entry and a block's, for each 4 GiB.
    static CandidateCounts counts[(1U << 20) + (1U << 16) + 2];
    return {piece, sizeof piece, counts, sizeof counts / sizeof counts[0]};
}
