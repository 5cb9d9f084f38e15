#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "examined_file.h"
#include "probe/probe_file.h"

namespace {

// A zurpa run holds a write lease on its file, and any open for reading
// breaks it: the non-blocking open is refused, but the break has begun, and
// the run, told of it, only goes on to ask for the file's length before each
// write-back. This open waits until the holder lets go of the file (a run's
// end) or the kernel's lease-break-time (45 s unless set) ends the lease, so
// that the probe reads the file as the run left it, not bytes that change
// between its passes. Only through /proc/self/fd, the very regular file
// examined: a blocking open by name could meet a FIFO and wait for ever.
int open_after_lease(const ExaminedFile& examined)
{
    const SelfName self = self_name(examined);
    int fd = -1;
    do {
        fd = open(self.text, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

std::FILE* open_probe(const char* name, unsigned long long& length)
{
    ExaminedFile examined;
    if (!examine_file(name, examined))
        return nullptr;
    if (!S_ISREG(examined.status.st_mode) || on_kernel_file_system(examined.path_fd)) {
        close_examined(examined);
        return nullptr;
    }
    int fd = reopen_examined(examined, name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EWOULDBLOCK)
        fd = open_after_lease(examined);
    struct stat opened {};
    const bool kept = fd >= 0 && keep_examined(fd, examined, opened);
    close_examined(examined);
    if (!kept)
        return nullptr;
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
