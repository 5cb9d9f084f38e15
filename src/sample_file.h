// Opening the sample: the one place where the systems differ in what they
// can tell about a file and how they keep others off it.
#pragma once

#include <cstdio>

// Opens the named file for update in binary mode, never creating or
// truncating it, and returns the stream only when the file is fit to be
// converted in place: a regular file (a device, a pipe or a socket is no
// sample) that may be written, not the file standard output goes to, and
// held for this run alone. Returns nullptr otherwise, with
// console_is_sample set when standard output goes to the named file: then
// any text written would land in the sample. Whatever it returns, it holds
// the interrupts first (hold_interrupts), so that they are held from the
// open on, and on Linux before the lease, whose notice comes as a signal:
// the caller releases them after the close, or after the refusal.
std::FILE* open_sample(const char* name, bool& console_is_sample);

// What sample_length gives for a stream that has no length to keep to
// (an in-memory stream of the tests, a length the system would not tell).
inline constexpr unsigned long long LENGTH_UNKNOWN = ~0ULL;

// The sample's length now, as far as the file is known to hold it. Another
// process may cut the file short during a run; no byte is written back past
// the end this gives, so the file never grows, and a length shorter than at
// the open after a write tells that the file was cut under the run. 0 when
// the file may have been cut and grown back by the run's own write unseen
// (the run was stopped across the end of a lease): then it is known to hold
// nothing.
unsigned long long sample_length(std::FILE* stream);

// Waits until the system has everything written to the stream on the disk
// and returns whether it says so. A write only hands bytes to the system,
// which may still fail to store them (a full thin disk, a failing card);
// only a confirmation tells. A system reports such a failure once: every
// answer counts.
bool confirm_sample(std::FILE* stream);
