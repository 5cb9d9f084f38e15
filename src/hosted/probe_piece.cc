// The probe's name and piece where there is a C library (Linux, Windows):
// the long name, and a piece of 64 KiB, for few reads.
#include "probe_file.h"

const char PROBE_NAME[] = "zurpa-probe";

ProbePiece probe_piece()
{
    static unsigned char piece[1 << 16];
    return {piece, sizeof piece};
}
