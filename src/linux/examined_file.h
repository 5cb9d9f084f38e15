// A file examined before it is opened, as both tools open what they are
// given: with O_PATH first, which opens nothing (no device is ever opened,
// not even for reading), examined there, and only then opened for I/O
// through /proc/self/fd, so that the file examined is the file opened.
#pragma once

#include <sys/stat.h>

struct ExaminedFile {
    int path_fd = -1; // the O_PATH descriptor
    struct stat status {};
};

// Opens name with O_PATH and examines it. Returns false, with nothing left
// open, when either fails.
bool examine_file(const char* name, ExaminedFile& file);

// Closes the O_PATH descriptor.
void close_examined(ExaminedFile& file);

bool same_file(const struct stat& a, const struct stat& b);

// True when the descriptor's file lies on one of the kernel's own file
// systems, whose "regular files" are settings and views of the running
// system, not samples, and which neither tool touches; or when that cannot
// be told.
bool on_kernel_file_system(int fd);

// The name of the examined file under /proc/self/fd.
struct SelfName {
    char text[32];
};
SelfName self_name(const ExaminedFile& file);

// Opens the examined file with flags. Through /proc/self/fd it is the very
// file examined; without /proc it is the name again, which another process
// could have pointed at something else in between: keep_examined then
// refuses it, but only after its open.
int reopen_examined(const ExaminedFile& file, const char* name, int flags);

// Keeps the descriptor that reopen_examined gave when it is the file
// examined, with O_NONBLOCK cleared for the I/O (the reopen is
// non-blocking, so that neither a lease nor a FIFO put in by a swap holds
// it up); opened tells what it is. Otherwise closes it and returns false.
bool keep_examined(int fd, const ExaminedFile& file, struct stat& opened);
