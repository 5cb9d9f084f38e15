// What Linux keeps of the open sample: its lease. While zurpa holds a write
// lease, another process's open or truncate of the file through the same
// inode waits (up to the kernel's lease-break-time) and the run goes on to
// the end of the file all the same. No lease tells the length: a truncate
// through an overlayfs or FUSE mount of the file's own file system, or from
// another host, passes by it, even on ext4. What the lease does tell is
// that no cut through its inode can land between the length asked before a
// write and the write. The break is asked for around every write-back
// (F_GETLEASE), not waited for as the notice signal (LEASE_NOTICE), which
// the caller may have blocked.
// The name the file was opened by, and the file it led to then, tell at the
// end whether another program renamed another file over it. Beside them,
// the bytes written since the system was last asked to start writing them
// to the disk.
#pragma once

#include <limits.h>
#include <sys/types.h>

struct SampleWatch {
    bool lease_held = false; // and not yet seen breaking
    long long seen_at = 0;   // when last seen held, in ns of CLOCK_BOOTTIME
    long long break_ns = 0;  // the lease-break-time at the open
    bool wrote = false;      // a write since it was last seen held
    // As given, copied: the driver shows the argument in capitals in place.
    // Empty for the tests' in-memory files. A plain array keeps the C++
    // library out of the program, as everywhere else in it; the kernel
    // opens no longer name.
    char name[PATH_MAX] = {};
    dev_t device = 0; // the file the name led to at the open
    ino_t inode = 0;
    unsigned long long unstarted = 0; // bytes written since the write-back was started
};
