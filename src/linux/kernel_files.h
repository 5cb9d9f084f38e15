// The kernel's own file systems: their "regular files" are settings and
// views of the running system, not samples, and neither tool touches them;
// and the reopen of a file examined there, which both tools make.
#pragma once

// True when the descriptor's file lies on one of them, or when that cannot
// be told.
bool on_kernel_file_system(int fd);

// Opens the file that path_fd (an O_PATH descriptor) names, with flags.
// Through /proc/self/fd it is the very file examined; without /proc it is
// the name again, which another process could have pointed at something
// else in between: the caller's identity check then refuses it, but only
// after its open.
int reopen_examined(int path_fd, const char* name, int flags);
