// The one signal that the run does not hold: the kernel's notice that
// another process wants the leased sample. hold_interrupts (interrupts.cc)
// catches it for the run, unblocked whatever the caller blocks, and tells
// the notice from the same signal sent by another process, which it holds
// like the rest. The notice carries POLL_MSG only when the lease's
// descriptor names its signal (F_SETSIG LEASE_NOTICE); without that the
// kernel sends it as a plain SIGIO, which is taken for one sent.
#pragma once

#include <csignal>

inline constexpr int LEASE_NOTICE = SIGIO;

// Called by that handler when the notice comes, so async-signal-safe; the
// lease's side (sample_file.cc) keeps what it means.
void note_lease_break();
