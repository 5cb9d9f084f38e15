/*
 * Pins a file with a descriptor that gives no access to its contents, then opens that same file
 * for I/O and confirms the match. examine_file comes first and fills the ExaminedFile that the
 * later steps depend on. Its descriptor must stay open until reopen_examined has run, since the
 * /proc name refers to it. keep_examined then compares device and inode with the recorded status.
 */
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>

#include "examined_file.h"

namespace {

// Not in <linux/magic.h>; the kernel's own values.
constexpr unsigned long CONFIGFS_MAGIC = 0x62656570;
constexpr unsigned long MQUEUE_MAGIC = 0x19800202;
constexpr unsigned long FUSECTL_SUPER_MAGIC = 0x65735543;

// Every file system of the kernel's whose regular files are views, settings,
// queues or handles rather than stored bytes, named one by one: the header
// holds ext4, tmpfs, NFS and the other stores too, so a range or a prefix
// would not do.
constexpr unsigned long KERNEL_FILE_SYSTEMS[] = {
    PROC_SUPER_MAGIC,     SYSFS_MAGIC,          DEBUGFS_MAGIC,        TRACEFS_MAGIC,
    SECURITYFS_MAGIC,     CONFIGFS_MAGIC,       EFIVARFS_MAGIC,       PSTOREFS_MAGIC,
    BPF_FS_MAGIC,         CGROUP_SUPER_MAGIC,   CGROUP2_SUPER_MAGIC,  MQUEUE_MAGIC,
    BINFMTFS_MAGIC,       DEVPTS_SUPER_MAGIC,   HUGETLBFS_MAGIC,      FUSECTL_SUPER_MAGIC,
    NSFS_MAGIC,           AUTOFS_SUPER_MAGIC,   SELINUX_MAGIC,        SMACK_MAGIC,
    AAFS_MAGIC,           RDTGROUP_SUPER_MAGIC, OPENPROM_SUPER_MAGIC, USBDEVICE_SUPER_MAGIC,
    BINDERFS_SUPER_MAGIC, XENFS_SUPER_MAGIC,    PIPEFS_MAGIC,         SOCKFS_MAGIC,
    ANON_INODE_FS_MAGIC,  DMA_BUF_MAGIC,        DEVMEM_MAGIC,         SECRETMEM_MAGIC,
    BDEVFS_MAGIC,         DAXFS_MAGIC,          FUTEXFS_SUPER_MAGIC,
};

} // namespace

// Fails closed: if the file system cannot be determined, the answer is true, the same as for a
// listed one.
bool on_kernel_file_system(int fd)
{
    struct statfs where {};
    if (fstatfs(fd, &where) != 0)
        return true;
    // f_type is a signed type on common platforms; the cast lets it compare equal to magics with
    // the top bit set where long has 32 bits.
    const auto type = static_cast<unsigned long>(where.f_type);
    return std::ranges::find(KERNEL_FILE_SYSTEMS, type) != std::ranges::end(KERNEL_FILE_SYSTEMS);
}

bool examine_file(const char* name, ExaminedFile& file)
{
    // Without O_NOFOLLOW a symbolic link is followed, so it is the link's target that gets
    // examined.
    file.path_fd = open(name, O_PATH | O_CLOEXEC);
    if (file.path_fd < 0)
        return false;
    if (fstat(file.path_fd, &file.status) != 0) {
        close_examined(file);
        return false;
    }
    return true;
}

void close_examined(ExaminedFile& file)
{
    if (file.path_fd >= 0)
        close(file.path_fd);
    // Makes a second call harmless; the old number could by then belong to another open file.
    file.path_fd = -1;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

SelfName self_name(const ExaminedFile& file)
{
    SelfName name{};
    // For descriptor 3 this gives /proc/self/fd/3. The prefix is 14 characters and an int adds at
    // most 11, so 32 bytes hold it with the terminator.
    static_cast<void>(std::snprintf(name.text, sizeof name.text, "/proc/self/fd/%d", file.path_fd));
    return name;
}

int reopen_examined(const ExaminedFile& file, const char* name, int flags)
{
    const int fd = open(self_name(file).text, flags);
    // Only ENOENT, as when /proc is not mounted, leads to the second open. Other errors, such as a
    // refused permission, go back to the caller with errno intact.
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return open(name, flags);
}

bool keep_examined(int fd, const ExaminedFile& file, struct stat& opened)
{
    // A failed query gives -1, which is tested before F_SETFL so that it is never used as a set of
    // flags. Clearing just O_NONBLOCK keeps the other status flags.
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &opened) != 0 || !same_file(opened, file.status) || flags == -1 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
        // The descriptor is consumed on failure, so the caller must not close it again; opened may
        // already have been filled in.
        close(fd);
        return false;
    }
    return true;
}
