// Runs the built zurpa as a child process and collects what it did.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1; // exit status, or -1 when the child did not exit
    int signal = 0;  // the signal that ended the child, or 0
    std::string out; // every byte written to standard output
    std::string err; // every byte written to the error stream
};

// The tool under test: the one built beside the tests, or the one that the
// environment's ZURPA_TOOL names (another build of the same source).
std::filesystem::path tool_path();

struct RunOptions {
    std::filesystem::path binary = tool_path();
    // Runs in the child after its output is redirected and its signals are
    // put to their defaults, just before exec; it reports a failure with
    // child_fail.
    std::function<void()> in_child;
};

// Runs zurpa with args (argv[0] is supplied) in directory cwd.
ToolRun run_zurpa(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  const RunOptions& options = {});

// For in_child: as root, become the unprivileged "nobody" (exits 127 when
// that is refused).
void drop_to_nobody();

// Opens dir to all and copies the tool into it, for a run as nobody: the
// build tree may lie under a home that nobody cannot enter. Returns the
// copy.
std::filesystem::path tool_for_nobody(const std::filesystem::path& dir);

// strace, where Debian installs it; empty when it is not installed.
std::filesystem::path find_strace();

// For the tool under strace: LeakSanitizer, in a sanitized build, cannot
// run under a tracer and would say so on the error stream.
inline constexpr const char* LEAKS_UNCHECKED = "ASAN_OPTIONS=detect_leaks=0";

// Makes the FIFO dir/pipe.raw; returns its name, "pipe.raw".
std::string make_fifo(const std::filesystem::path& dir);

// Ends the child with status 127 after saying what failed.
[[noreturn]] void child_fail(const char* what);

// A zurpa started with its standard output on a pipe, for tests that act on
// it while it runs.
struct RunningTool {
    pid_t pid = -1;
    int out = -1; // read end of the child's standard output
};

// The child starts with every signal at its default action and none
// blocked, whatever the test runner ignores, then in_child runs, then
// binary.
RunningTool start_zurpa(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                        const std::function<void()>& in_child = {},
                        const std::filesystem::path& binary = tool_path());

// Reads the child's output until it holds text; returns all read so far.
std::string read_until(const RunningTool& tool, const std::string& text);

// Stops the child (SIGSTOP) and returns true once it is stopped, so that a
// signal sent next surely arrives while it runs; false when it had already
// ended, in which case it is reaped and ended tells how.
bool stop_while_running(const RunningTool& tool, ToolRun& ended);

// Reads the rest of the output and reaps the child.
ToolRun finish(const RunningTool& tool, std::string out_so_far);

// Writes sample to file and runs zurpa on it, stopped once it has said
// "Reading... ", so that meanwhile runs while the run holds the file (and
// its lease, where it took one, with the lease-break-time at its default);
// then lets the run go on to its end. False when the run ended before it
// could be stopped; run tells how it ended either way.
bool run_holding(const std::filesystem::path& file, const std::string& sample,
                 const std::function<void()>& meanwhile, ToolRun& run);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

// /proc/sys/fs/lease-break-time is one value for the whole machine, and
// CTest's RESOURCE_LOCK keeps apart only the tests of one run: two runs on
// one machine (two clones, a developer's and CI's) would read each other's
// lowered value. A test that changes it holds this lock exclusively for as
// long as the change lasts; one that needs a lease to last its default
// holds it shared. The fault sweep takes the same lock (tests/faults/run).
struct LeaseTimeLock {
    explicit LeaseTimeLock(bool changing);
    ~LeaseTimeLock();
    LeaseTimeLock(const LeaseTimeLock&) = delete;
    LeaseTimeLock& operator=(const LeaseTimeLock&) = delete;
    static constexpr const char* FILE_NAME = "/run/lock/zurpa-lease-break-time.lock";
    int fd = -1; // -1 where the lock file cannot be had (no /run/lock)
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);
