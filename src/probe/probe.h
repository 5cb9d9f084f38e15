// zurpa-probe's driver: the options, one line per file and the status.
#pragma once

#include <cstdio>

#include "detector/detector.h"
#include "formats/sample_header.h"
#include "shared/console.h"

// One file's status is its answer; with several files, the largest, where
// a header ranks between cannot tell and cannot read (probe_rank).
inline constexpr int PROBE_SIGNED = 0;
inline constexpr int PROBE_UNSIGNED = 1;
inline constexpr int PROBE_PART_WAY = 2;
inline constexpr int PROBE_CANNOT_TELL = 3;
inline constexpr int PROBE_CANNOT_READ = 4;
inline constexpr int PROBE_USAGE = 5;
inline constexpr int PROBE_HEADER = 6; // a file with a header, no raw sample

// An answer's rank among the files' answers, 0 < 1 < 2 < 3 < 6 < 4 < 5: a
// file that cannot be read says less than one whose format is known, and
// that one is, like cannot tell, a file the batch leaves alone.
inline constexpr int probe_rank(int status)
{
    return status == PROBE_HEADER ? 2 * PROBE_CANNOT_TELL + 1 : 2 * status;
}

// The whole program: takes the argument vector, returns the exit status.
int probe_main(int argc, char* argv[]);

// Reads the file's first and last bytes into the piece, as many as the
// header recognition asks for and the piece holds, from the start of the
// stream, to which it goes back; found is then the format they show, if
// any (find_header's answer). False when a read or a seek fails or the
// file ends before length.
bool probe_header(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, HeaderFound& found);

// One file's progress, shown on the error stream where it is a terminal:
// once the file has taken PROGRESS_AFTER_MS, the file's name and the share
// of the pass read so far, as a percentage that rewrites itself
// ("kick.raw: 45%", then "kick.raw: pass 2, 10%"), erased before the
// file's line. A name longer than PROGRESS_NAME bytes shows its start and
// "...".
inline constexpr unsigned long PROGRESS_AFTER_MS = 1000;
inline constexpr std::size_t PROGRESS_NAME = 40;
struct ProbeProgress {
    char name[PROGRESS_NAME + 4] = {}; // as shown, the "..." included
    unsigned long start = 0;           // clock_ms() as the file was opened
    unsigned long long length = 0;     // the file's
    unsigned pass = 0;                 // the pass being read, from 0
    unsigned long long done = 0;       // bytes of it read
    int shown = -1;                    // the percentage on the screen, or -1 for none
    unsigned shown_pass = 0;           // and its pass
    std::size_t width = 0;             // characters on the screen
    // The clock and the error stream: the console's, or a test's own.
    unsigned long (*clock)() = clock_ms;
    void (*write)(const char* text) = write_error;
};
// Takes the file's name as given, and shows it as the line will.
void progress_name(ProbeProgress& progress, const char* name, NameCharset charset);
void progress_step(ProbeProgress& progress, std::size_t count);
void progress_pass(ProbeProgress& progress);
void progress_end(ProbeProgress& progress);

// Feeds the first length bytes of the open stream through the detector, pass
// after pass from the stream's position at the call, into the piece of
// memory given, with progress shown there when one is given. With room for
// count_entries counts at the candidates, a second pass that they fit is
// worked out from the first (detector_keep_counts). False when a read
// fails or the file ends before length.
bool probe_stream(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, SampleVerdict& verdict, ProbeProgress* progress = nullptr,
                  CandidateCounts* counts = nullptr, std::size_t count_entries = 0);
