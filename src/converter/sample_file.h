// zurpa's seam to the file: how each system opens the sample and keeps
// other programs off it, tells where it ends, confirms the writes and
// checks the name at the end. Each system's folder has its side.
#pragma once

#include <cstdio>

// What each system keeps of the open file to tell a cut by another
// process: the lease on Linux, nothing where the open keeps others off
// (Windows, DOS). Each system's folder has its own.
#include "sample_watch.h"

// The length of a file that has none to keep to (an in-memory stream of
// the tests, a length the system would not tell).
inline constexpr unsigned long long LENGTH_UNKNOWN = ~0ULL;

// The open sample.
struct Sample {
    std::FILE* stream = nullptr;
    unsigned long long length_at_open = LENGTH_UNKNOWN;
    SampleWatch watch{};
};

// What the open did.
enum class SampleOpen {
    opened,  // sample holds the file
    refused, // the file is not fit to be converted in place
    // Refused because standard output goes to the named file: any text
    // written would land in the sample, so nothing may be written.
    refused_quietly,
};

// Opens the named file for update in binary mode, never creating or
// truncating it. The file is opened only when it is fit to be converted in
// place: a regular file (a device, a pipe or a socket is no sample) that
// may be written, not the file standard output goes to, and held for this
// run alone. Whatever it returns, it holds the interrupts first
// (hold_interrupts), so that they are held from the open on, and on Linux
// before the lease, whose notice comes as a signal: the caller releases
// them after the close, or after the refusal.
SampleOpen open_sample(const char* name, Sample& sample);

// Where the sample ends now, and whether another process cut it since the
// open. No byte is written back past at, so the file never grows. When the
// file may have been cut and grown back by the run's own write unseen (the
// run was stopped across the end of a lease), it is cut and regrown: no N
// can then say what it holds. Where the system would not tell the length
// at the open, any end told later counts as cut: nothing tells a cut apart
// then.
struct SampleEnd {
    unsigned long long at = LENGTH_UNKNOWN;
    bool cut = false;
    bool regrown = false;
};
SampleEnd sample_end(Sample& sample);

// Whether the name the sample was opened by still leads to the file that
// the run converted: another program may have renamed another file over it
// meanwhile, as an editor saves a file. Asked after the close, just before
// "Done!"; true where nothing can replace an open file (Windows refuses the
// rename, DOS runs one program), and where the system would not tell.
bool sample_still_named(const Sample& sample);

// Waits until the system has everything written to the stream on the disk
// and returns whether it says so. A write only hands bytes to the system,
// which may still fail to store them (a full thin disk, a failing card);
// only a confirmation tells. A system reports such a failure once: every
// answer counts.
bool confirm_sample(std::FILE* stream);
