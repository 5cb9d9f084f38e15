// The one signal that the run does not hold: the kernel's notice that
// another process wants the leased sample. hold_interrupts (interrupts.cc)
// catches it for the run and tells the notice from the same signal sent by
// another process, which it holds like the rest.
#pragma once

#include <csignal>

inline constexpr int LEASE_NOTICE = SIGIO;

// True once a lease-break notice has come since hold_interrupts.
bool lease_break_noticed();
