// The kernel's own file systems: their "regular files" are settings and
// views of the running system, not samples, and neither tool touches them.
#pragma once

// True when the descriptor's file lies on one of them, or when that cannot
// be told.
bool on_kernel_file_system(int fd);
