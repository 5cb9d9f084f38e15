#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "converter/sample_file.h"
#include "examined_file.h"
#include "hosted/block_memory.h"
#include "lease_notice.h"
#include "shared/interrupts.h"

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

// Not in every <linux/magic.h>; the kernel's own values.
constexpr unsigned long EXFAT_MAGIC = 0x2011BAB0;
constexpr unsigned long NTFS3_MAGIC = 0x7366746E;

// The local file systems, which keep each file in one inode of their own;
// overlayfs (every container's root), FUSE (sshfs, NTFS-3G, bindfs) and the
// network file systems show a file of another file system, or of another
// host, through an inode of theirs. Named one by one: <linux/magic.h> holds
// them all alike.
constexpr unsigned long ONE_INODE_FILE_SYSTEMS[] = {
    EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, F2FS_SUPER_MAGIC, MSDOS_SUPER_MAGIC,
    EXFAT_MAGIC,      NTFS3_MAGIC,     TMPFS_MAGIC,       RAMFS_MAGIC,
};

bool in_one_inode(int fd)
{
    struct statfs where {};
    if (fstatfs(fd, &where) != 0)
        return false;
    const auto type = static_cast<unsigned long>(where.f_type);
    return std::ranges::find(ONE_INODE_FILE_SYSTEMS, type) !=
           std::ranges::end(ONE_INODE_FILE_SYSTEMS);
}

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// overlayfs shows a file of its upper layer under its own device with the
// layer file's inode number, size and times; so does a FUSE mount that
// passes inode numbers on (bindfs). Standard output on the layer's file
// and the sample through the mount (or the other way round) are then one
// file through two inodes, which the device and inode alone do not tell.
// Between two local file systems (two Btrfs subvolumes, a snapshot) the
// same number, size and times are two files.
bool other_view(int a_fd, const struct stat& a, int b_fd, const struct stat& b)
{
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_ino == b.st_ino &&
           a.st_size == b.st_size && same_time(a.st_mtim, b.st_mtim) &&
           same_time(a.st_ctim, b.st_ctim) && (!in_one_inode(a_fd) || !in_one_inode(b_fd));
}

// Examined through a descriptor that opens nothing (O_PATH): a regular file
// on a real file system, with a write permission bit for someone. Without
// one the file is read-only, for root too, as the read-only attribute is on
// DOS and Windows.
bool is_sample(int path_fd, const struct stat& sample)
{
    constexpr mode_t ANY_WRITE = S_IWUSR | S_IWGRP | S_IWOTH;
    return S_ISREG(sample.st_mode) && (sample.st_mode & ANY_WRITE) != 0 &&
           !on_kernel_file_system(path_fd);
}

long long now_ns()
{
    struct timespec now {};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return 0;
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The kernel's lease-break-time, in ns; 0 where it cannot be read, which
// takes the shortest wait for granted.
long long lease_break_ns()
{
    std::FILE* setting = std::fopen("/proc/sys/fs/lease-break-time", "re");
    if (setting == nullptr)
        return 0;
    char text[24] = {};
    const bool read = std::fgets(text, sizeof text, setting) != nullptr;
    static_cast<void>(std::fclose(setting));
    char* end = nullptr;
    errno = 0;
    const long seconds = read ? std::strtol(text, &end, 10) : 0;
    if (!read || errno != 0 || end == text || seconds <= 0 || seconds > 1000000)
        return 0;
    return seconds * 1000000000LL;
}

// The length the file system gives now. FUSE caches a file's attributes
// for a while (a second, by default) and would give the length from before
// a cut through another path: the forced refresh asks the file system
// itself, and drops the cached pages past a changed end. Elsewhere it costs
// no more than fstat.
unsigned long long current_length(int fd)
{
    struct statx now {};
    if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &now) == 0 &&
        (now.stx_mask & STATX_SIZE) != 0)
        return now.stx_size;
    struct stat old {};
    if (fstat(fd, &old) != 0)
        return LENGTH_UNKNOWN;
    return static_cast<unsigned long long>(old.st_size);
}

// The end at, for a file that was length_at_open long. A length the
// system would not tell at the open vouches for nothing: whatever end is
// told later may be one that another process cut the file to, so it counts
// as cut (LENGTH_UNKNOWN is above every length).
SampleEnd end_at(unsigned long long at, unsigned long long length_at_open)
{
    return {at, at != LENGTH_UNKNOWN && at < length_at_open};
}

// The notice must not end the process, which is SIGIO's default, where the
// run's hold could not put its own handler there; what it tells is asked
// for with F_GETLEASE.
extern "C" void ignore_lease_notice(int /*sig*/) {}

// Whether one of the descriptors in the folder fds (a process's
// /proc/PID/fd) leads to the file, but for skip (the run's own, or -1).
bool open_among(DIR* fds, const struct stat& file, int skip)
{
    while (const struct dirent* entry = readdir(fds)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || number == skip)
            continue;
        struct stat target {};
        if (fstatat(dirfd(fds), entry->d_name, &target, 0) == 0 && same_file(target, file))
            return true;
    }
    return false;
}

// Whether a process other than this run has the file open, as far as
// /proc shows: where no lease can be had, the one way left to tell. It
// sees the processes whose descriptors this one may look at (as root,
// every one of this PID namespace; otherwise one's own), on this host, as
// they are now: unlike a lease it keeps no later open waiting. No /proc,
// no look: the run goes on.
bool open_elsewhere(int fd)
{
    struct stat file {};
    DIR* processes = opendir("/proc");
    if (processes == nullptr || fstat(fd, &file) != 0) {
        if (processes != nullptr)
            static_cast<void>(closedir(processes));
        return false;
    }
    const long self = static_cast<long>(getpid());
    bool found = false;
    while (!found) {
        const struct dirent* entry = readdir(processes);
        if (entry == nullptr)
            break;
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        char path[32];
        std::snprintf(path, sizeof path, "%ld/fd", pid);
        const int fds_fd = openat(dirfd(processes), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* fds = fds_fd >= 0 ? fdopendir(fds_fd) : nullptr;
        if (fds == nullptr) {
            if (fds_fd >= 0)
                close(fds_fd);
            continue;
        }
        found = open_among(fds, file, pid == self ? fd : -1);
        static_cast<void>(closedir(fds));
    }
    static_cast<void>(closedir(processes));
    return found;
}

// A lease can be had only with no other open of the file, and by its owner
// or root. Returns false when another process has the file open (the lease
// is refused with EAGAIN then): it could cut the file at any moment unseen,
// or write its own copy back over the conversion later. Where no lease can
// be had for another reason (not the owner, a file system without leases,
// leases turned off with fs.leases-enable), the other opens are looked for
// in /proc instead, and the run goes on without a lease when none is seen.
bool take_lease(int fd, SampleWatch& lease)
{
    lease = {};
    // A handler already there (the held signals' own) or an ignored SIGIO
    // is left as it is.
    struct sigaction before {};
    if (sigaction(LEASE_NOTICE, nullptr, &before) != 0)
        return !open_elsewhere(fd);
    if ((before.sa_flags & SA_SIGINFO) == 0 && before.sa_handler == SIG_DFL) {
        struct sigaction notice {};
        notice.sa_handler = ignore_lease_notice;
        notice.sa_flags = SA_RESTART;
        sigemptyset(&notice.sa_mask);
        if (sigaction(LEASE_NOTICE, &notice, nullptr) != 0)
            return !open_elsewhere(fd);
    }
    if (fcntl(fd, F_SETSIG, LEASE_NOTICE) != 0)
        return !open_elsewhere(fd);
    lease.break_ns = lease_break_ns();
    if (fcntl(fd, F_SETLEASE, F_WRLCK) != 0)
        return errno != EAGAIN && !open_elsewhere(fd);
    lease.lease_held = true;
    lease.seen_at = now_ns();
    return true;
}

// Every this many bytes written (16 blocks, 1 MiB), the system is asked to
// start writing them to the disk. Left to itself it starts late, and the
// window's fdatasync then waits for all 64 MiB with the disk idle until it
// asked; started early, the disk works while the run reads and flips, and
// the confirmation waits for the last of it only.
constexpr unsigned long long WRITE_BACK_START = 16ULL * BLOCK_LIMIT;

// Starts the write-back of the bytes written since it was last started,
// which end where the descriptor stands. Only a start: it waits for no
// page, so its answer says nothing of the disk, and a success is never
// taken for a confirmation. Without a wait it also leaves a failed
// write-back's report where fdatasync finds it (a wait would take the
// report as its own), so the window's confirmation still tells of every
// page that failed; a failure of this call is a hint not taken, no more.
void start_write_back(int fd, SampleWatch& watch)
{
    const unsigned long long unstarted = watch.unstarted;
    watch.unstarted = 0;
    const off_t end = lseek(fd, 0, SEEK_CUR);
    if (end < 0)
        return;
    const auto to = static_cast<unsigned long long>(end);
    const unsigned long long from = to > unstarted ? to - unstarted : 0;
    static_cast<void>(sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                                      SYNC_FILE_RANGE_WRITE));
}

} // namespace

SampleOpen open_sample(const char* name, Sample& sample)
{
    hold_interrupts();
    if (!standard_descriptors_open())
        return SampleOpen::refused;
    ExaminedFile examined;
    if (!examine_file(name, examined))
        return SampleOpen::refused;
    // Asked before anything can refuse the file: a refused sample that is
    // also standard output (`zurpa ro.raw >>ro.raw`) would take the message.
    struct stat console {};
    if (fstat(STDOUT_FILENO, &console) == 0 &&
        (same_file(console, examined.status) ||
         other_view(STDOUT_FILENO, console, examined.path_fd, examined.status))) {
        close_examined(examined);
        return SampleOpen::refused_quietly;
    }
    if (!is_sample(examined.path_fd, examined.status)) {
        close_examined(examined);
        return SampleOpen::refused;
    }
    // For reading and writing: O_RDWR without O_CREAT or O_TRUNC is what the
    // update mode "r+b" asks for.
    const int fd = reopen_examined(examined, name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    const bool kept = fd >= 0 && keep_examined(fd, examined, opened);
    close_examined(examined);
    if (!kept)
        return SampleOpen::refused;
    // Held by no other run (two runs on one file would flip some blocks
    // twice).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !take_lease(fd, sample.watch)) {
        close(fd);
        return SampleOpen::refused;
    }
    sample.length_at_open = current_length(fd);
    // A name the array cannot hold could not have been opened; were it
    // ever so, the rename check is left out, as for a file with no name.
    const std::size_t length = std::strlen(name);
    if (length < sizeof sample.watch.name)
        std::memcpy(sample.watch.name, name, length + 1);
    sample.watch.device = opened.st_dev;
    sample.watch.inode = opened.st_ino;
    sample.stream = fdopen(fd, "r+b");
    if (sample.stream == nullptr) {
        close(fd);
        return SampleOpen::refused;
    }
    return SampleOpen::opened;
}

SampleEnd sample_end(Sample& sample)
{
    // A stream with no descriptor (the tests' in-memory files) has no
    // length to keep to.
    const int fd = fileno(sample.stream);
    if (fd < 0)
        return {};
    SampleWatch& lease = sample.watch;
    if (lease.lease_held) {
        const int now = fcntl(fd, F_GETLEASE);
        const long long at = now_ns();
        // A reader's open (zurpa-probe's, a cp taking a copy, even one
        // refused with EAGAIN) only turns the lease into a read lease,
        // F_RDLCK from its start: a writer's open or truncate still waits
        // for it as long, so it still vouches for the length.
        if (now == F_WRLCK || now == F_RDLCK) {
            lease.seen_at = at;
            lease.wrote = false;
            return end_at(current_length(fd), sample.length_at_open);
        }
        lease.lease_held = false;
        // Gone for a writer (F_UNLCK), or lost in any other way (the kernel
        // would not say), with a write of the run's since it last saw the
        // lease and at least the lease-break-time ago (the run stopped,
        // say, just before that write): a writer may have cut the file
        // before the write landed, and the write grown it back, zeros
        // between, to any length. A cut without a write since is what the
        // length tells. The kernel times the break in ticks of its own
        // clock: 100 ms less than the lease-break-time still counts, so that
        // a break let go a little early is never missed.
        const long long least = std::min(lease.break_ns, lease_break_ns()) - 100000000LL;
        if (lease.wrote && at - lease.seen_at >= least)
            return {current_length(fd), true, true};
    }
    return end_at(current_length(fd), sample.length_at_open);
}

std::size_t write_sample(Sample& sample, const unsigned char* bytes, std::size_t count)
{
    sample.watch.wrote = true;
    // Unbuffered, fwrite's count is what the kernel took.
    const std::size_t written = std::fwrite(bytes, 1, count, sample.stream);
    sample.watch.unstarted += written;
    const int fd = fileno(sample.stream);
    if (fd >= 0 && sample.watch.unstarted >= WRITE_BACK_START)
        start_write_back(fd, sample.watch);
    return written;
}

bool confirm_sample(std::FILE* stream)
{
    const int fd = fileno(stream);
    if (std::fflush(stream) != 0)
        return false;
    // fdatasync, not sync_file_range: only it waits for the drive's cache
    // and for the metadata the data needs (the blocks, the length).
    return fd < 0 || fdatasync(fd) == 0;
}

bool sample_still_named(const Sample& sample)
{
    const SampleWatch& kept = sample.watch;
    if (kept.name[0] == '\0')
        return true;
    // Through a link too, as the open went: the file it names is the one.
    struct stat now {};
    if (stat(kept.name, &now) == 0)
        return now.st_dev == kept.device && now.st_ino == kept.inode;
    // Gone (renamed away or removed): the name holds no converted byte. Any
    // other failure tells nothing, and the file converted is whole.
    return errno != ENOENT && errno != ENOTDIR;
}
