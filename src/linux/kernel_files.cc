#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>

#include "kernel_files.h"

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

bool on_kernel_file_system(int fd)
{
    struct statfs where {};
    if (fstatfs(fd, &where) != 0)
        return true;
    const auto type = static_cast<unsigned long>(where.f_type);
    return std::ranges::find(KERNEL_FILE_SYSTEMS, type) != std::ranges::end(KERNEL_FILE_SYSTEMS);
}

int reopen_examined(int path_fd, const char* name, int flags)
{
    char self[32];
    static_cast<void>(std::snprintf(self, sizeof self, "/proc/self/fd/%d", path_fd));
    const int fd = open(self, flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    return open(name, flags);
}
