#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sample_file.h"

namespace {

// A descriptor of 0, 1 or 2 left closed by the caller would be taken by the
// sample's open, and the progress text would then be written into the
// sample. Opening the null device fills the lowest closed one first.
bool standard_descriptors_open()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = open("/dev/null", O_RDWR);
        if (null != fd) {
            if (null >= 0)
                close(null);
            return false;
        }
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file that standard output does not go to (the progress text
// would land in it), and that no other run holds (two runs on one file
// would flip some blocks twice).
bool fit_to_convert(int fd, bool& console_is_sample)
{
    struct stat sample {};
    if (fstat(fd, &sample) != 0 || !S_ISREG(sample.st_mode))
        return false;
    struct stat console {};
    console_is_sample = fstat(STDOUT_FILENO, &console) == 0 && same_file(console, sample);
    return !console_is_sample && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

} // namespace

std::FILE* open_sample(const char* name, bool& console_is_sample)
{
    console_is_sample = false;
    if (!standard_descriptors_open())
        return nullptr;
    // Non-blocking, so that a serial line or a FIFO cannot hold the open up
    // before it is refused; a regular file ignores the flag, and it is
    // cleared before any I/O all the same. O_RDWR without O_CREAT or O_TRUNC
    // is what the update mode "r+b" asks for.
    const int fd = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    const int flags = fcntl(fd, F_GETFL);
    if (!fit_to_convert(fd, console_is_sample) || flags == -1 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        close(fd);
        return nullptr;
    }
    std::FILE* stream = fdopen(fd, "r+b");
    if (stream == nullptr)
        close(fd);
    return stream;
}
