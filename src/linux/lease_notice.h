// The one signal that the run does not hold: the kernel's notice that
// another process wants the leased sample. The lease's side asks the kernel
// itself whether the lease still holds (F_GETLEASE), so the notice needs no
// action but not to end the process. hold_interrupts (interrupts.cc)
// catches it for the run, unblocked whatever the caller blocks, and tells
// the notice from the same signal sent by another process, which it holds
// like the rest. The notice carries POLL_MSG only when the lease's
// descriptor names its signal (F_SETSIG LEASE_NOTICE); without that the
// kernel sends it as a plain SIGIO, which is taken for one sent.
#pragma once

#include <csignal>

inline constexpr int LEASE_NOTICE = SIGIO;
