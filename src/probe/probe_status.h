// zurpa-probe's exit statuses, which scripts and CONVERT.EXE go by. They
// are not zurpa's (converter/exit_status.h): a status here is an answer
// about a file, one value each, where zurpa's say how a run ended.
#pragma once

enum ProbeStatus : int {
    PROBE_SIGNED = 0,
    PROBE_UNSIGNED = 1,
    PROBE_PART_WAY = 2,
    PROBE_CANNOT_TELL = 3,
    PROBE_CANNOT_READ = 4,
    PROBE_USAGE = 5,
    PROBE_HEADER = 6, // a file with a header, no raw sample
};

// With several files the status is the largest answer by this rank,
// 0 < 1 < 2 < 3 < 6 < 4 < 5: a file that cannot be read says less than one
// whose format is known, and that one, like cannot tell, is a file the
// batch leaves alone.
inline constexpr int probe_rank(int status)
{
    return status == PROBE_HEADER ? 2 * PROBE_CANNOT_TELL + 1 : 2 * status;
}
