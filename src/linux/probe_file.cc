#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kernel_files.h"
#include "probe_file.h"

const char PROBE_NAME[] = "zurpa-probe";

namespace {

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the file that path_fd names, for reading. Non-blocking, so that the
// open neither waits for a lease nor lets a FIFO put in by a swap hold it up.
int open_examined(int path_fd, const char* name)
{
    return reopen_examined(path_fd, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// A zurpa run holds a write lease on its file, and any open for reading
// breaks it: the non-blocking open is refused, but the break has begun, and
// the run, told of it, only goes on to ask for the file's length before each
// write-back. This open waits until the holder lets go of the file (a run's
// end) or the kernel's lease-break-time (45 s unless set) ends the lease, so
// that the probe reads the file as the run left it, not bytes that change
// between its passes. Only through /proc/self/fd, the very regular file
// examined: a blocking open by name could meet a FIFO and wait for ever.
int open_after_lease(int path_fd)
{
    char self[32];
    static_cast<void>(std::snprintf(self, sizeof self, "/proc/self/fd/%d", path_fd));
    int fd = -1;
    do {
        fd = open(self, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

bool is_help_request(const char* /*arg*/)
{
    return false; // "/?" names a file here, as any other name may
}

std::FILE* open_probe(const char* name, unsigned long long& length)
{
    // Examined through a descriptor that opens nothing (O_PATH): a device
    // is never opened, not even for reading.
    const int path_fd = open(name, O_PATH | O_CLOEXEC);
    if (path_fd < 0)
        return nullptr;
    struct stat examined {};
    if (fstat(path_fd, &examined) != 0 || !S_ISREG(examined.st_mode) ||
        on_kernel_file_system(path_fd)) {
        close(path_fd);
        return nullptr;
    }
    int fd = open_examined(path_fd, name);
    if (fd < 0 && errno == EWOULDBLOCK)
        fd = open_after_lease(path_fd);
    close(path_fd);
    if (fd < 0)
        return nullptr;
    struct stat opened {};
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &opened) != 0 || !same_file(opened, examined) || flags == -1 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    length = static_cast<unsigned long long>(opened.st_size);
    return stream;
}

bool seek_probe(std::FILE* stream, unsigned long long offset)
{
    // off_t is 64 bits on every build (_FILE_OFFSET_BITS).
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

ProbePiece probe_piece()
{
    static unsigned char piece[1 << 16];
    return {piece, sizeof piece};
}
