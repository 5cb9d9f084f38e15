#include <linux/magic.h>
#include <sys/vfs.h>

#include "kernel_files.h"

bool on_kernel_file_system(int fd)
{
    constexpr unsigned long CONFIGFS_MAGIC = 0x62656570; // not in <linux/magic.h>

    struct statfs where {};
    if (fstatfs(fd, &where) != 0)
        return true;
    switch (static_cast<unsigned long>(where.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CONFIGFS_MAGIC:
    case EFIVARFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}
