// One file's progress, shown on the error stream where it is a terminal:
// once the file has taken PROGRESS_AFTER_MS, the file's name and the share
// of the pass read so far, as a percentage that rewrites itself
// ("kick.raw: 45%", then "kick.raw: pass 2, 10%"), erased before the
// file's line. A name longer than PROGRESS_NAME bytes shows its start and
// "...".
#pragma once

#include <cstddef>

#include "shared/console.h"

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
    // The clock and the error stream are the console's, or a test's own.
    unsigned long (*clock)() = clock_ms;
    void (*write)(const char* text) = write_error;
};

// Takes the file's name as given, and shows it as the line will.
void progress_name(ProbeProgress& progress, const char* name, NameCharset charset);
void progress_step(ProbeProgress& progress, std::size_t count);
void progress_pass(ProbeProgress& progress);
void progress_end(ProbeProgress& progress);
