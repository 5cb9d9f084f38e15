// zurpa's exit statuses, the same on every system; batch files and shell
// loops tell the outcomes apart by them. They say how a run ended, and two
// outcomes share 3, where the probe's (probe/probe_status.h) are each one
// answer about a file.
#pragma once

inline constexpr int STATUS_OK = 0;
// Not converted and not touched: missing, read-only, not a regular file, in
// use, or standard output on the sample.
inline constexpr int STATUS_NOT_FOUND = 3;
// Interrupted by Ctrl-C on Windows or DOS, after the file is whole: what
// Microsoft's C libraries end a program with then.
inline constexpr int STATUS_INTERRUPTED = 3;
inline constexpr int STATUS_IO_ERROR = 4;
// DOS only: a processor older than a 386, nothing touched.
inline constexpr int STATUS_OLD_PROCESSOR = 5;
// A failure whose repair failed too: past the N of the line the bytes may
// be in either form or lost.
inline constexpr int STATUS_DISK_FAILED = 6;
