// Other processes during a run, on Linux: a file another process has open
// is left alone, and one cut short under a run ends it with a count that
// the file still holds, never "Done!".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_tool.h"
#include "same_bytes.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string PHASES = " Reading... Converting... Writing... Done!";

TEST(OtherWriters, AFileAnotherProcessHasOpenIsLeftAlone)
{
    TempDir dir;
    const std::string sample = signed_sample(100000);
    const fs::path file = dir.path / "open.raw";
    write_file(file, sample);
    const int other = open(file.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);

    const ToolRun refused = run_zurpa({"open.raw"}, dir.path);
    const std::string meanwhile = read_file(file);
    close(other);
    const ToolRun alone = run_zurpa({"open.raw"}, dir.path);

    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.out, "File not found!\n");
    EXPECT_PRED_FORMAT2(same_bytes, meanwhile, sample) << "converted while open elsewhere";
    EXPECT_EQ(alone.status, 0);
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
}

// Which of the run's fcntl calls on the file asks for the lease, counted
// from 1 as strace's injection counts them; 0 when none does.
int lease_request(const fs::path& strace, const fs::path& dir)
{
    const fs::path file = dir / "list.raw";
    write_file(file, signed_sample(1000));
    const ToolRun run = run_zurpa({"-qqq", "-E", LEAKS_UNCHECKED, "-e", "trace=fcntl", "-P",
                                   file.string(), tool_path().string(), "list.raw"},
                                  dir, {strace, {}});
    std::istringstream lines(run.err);
    int call = 0;
    for (std::string line; std::getline(lines, line);) {
        ++call;
        if (line.find("F_SETLEASE") != std::string::npos)
            return call;
    }
    return 0;
}

struct NoLeaseCase {
    const char* label;
    const char* error; // F_SETLEASE's answer, by strace's injection
    bool held;         // whether another process has the file open
};

class WithoutALease : public testing::TestWithParam<NoLeaseCase> {};

// Where no lease can be had (leases turned off with fs.leases-enable = 0,
// a file system without them), a file another process has open is refused
// all the same, once /proc shows it; one open nowhere else is converted.
TEST_P(WithoutALease, AFileOpenElsewhereIsStillLeftAlone)
{
    const fs::path strace = find_strace();
    if (strace.empty())
        GTEST_SKIP() << "strace not installed";
    const NoLeaseCase& c = GetParam();
    TempDir dir;
    const int request = lease_request(strace, dir.path);
    ASSERT_GT(request, 0) << "the run asked for no lease";
    const std::string sample = signed_sample(100000);
    const fs::path file = dir.path / "nolease.raw";
    write_file(file, sample);
    const int other = c.held ? open(file.c_str(), O_RDONLY) : -1;
    ASSERT_EQ(other >= 0, c.held);

    const ToolRun run = run_zurpa(
        {"-qqq", "-E", LEAKS_UNCHECKED, "-o", "/dev/null", "-e", "trace=fcntl", "-e",
         "inject=fcntl:error=" + std::string(c.error) + ":when=" + std::to_string(request), "-P",
         file.string(), tool_path().string(), "nolease.raw"},
        dir.path, {strace, {}});
    if (other >= 0)
        close(other);

    if (c.held) {
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, "File not found!\n");
        EXPECT_PRED_FORMAT2(same_bytes, read_file(file), sample)
            << "converted while open elsewhere";
    } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "NOLEASE.RAW  " + PHASES);
        EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
    }
}

INSTANTIATE_TEST_SUITE_P(Injected, WithoutALease,
                         testing::Values(NoLeaseCase{"leases_off_held", "EINVAL", true},
                                         NoLeaseCase{"no_leases_held", "ENOSYS", true},
                                         NoLeaseCase{"leases_off_alone", "EINVAL", false}),
                         [](const auto& p) { return std::string(p.param.label); });

// Waits until the child is blocked writing to its standard output.
bool blocked_writing(pid_t pid)
{
    const std::string writing = std::to_string(SYS_write) + " 0x1 ";
    for (int tries = 0; tries < 2000; ++tries) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/syscall");
        std::string line;
        if (std::getline(status, line) && line.rfind(writing, 0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A run held at a known point, after its first block is read and before it
// is written back: its standard output, a pipe cut down to one page, is
// filled so that the banner just fits and the next message blocks until
// release() reads.
struct HeldRun {
    RunningTool tool;
    std::size_t filled = 0; // the filler's bytes ahead of the run's own
    bool held = false;
};

HeldRun start_held(const std::string& name, const fs::path& dir,
                   const std::function<void()>& in_child, const fs::path& binary)
{
    std::string banner = name;
    for (char& c : banner)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    banner.resize(13, ' ');
    banner += " Reading... ";
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("pipe");
    const int page = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    if (page <= static_cast<int>(banner.size()))
        throw std::runtime_error("pipe size");
    HeldRun run;
    run.filled = static_cast<std::size_t>(page) - banner.size();
    const std::string filler(run.filled, '.');
    if (write(ends[1], filler.data(), filler.size()) != static_cast<ssize_t>(filler.size()))
        throw std::runtime_error("filler");
    run.tool = start_zurpa(
        {name}, dir,
        [&ends, &in_child] {
            if (dup2(ends[1], 1) < 0 || close(ends[0]) != 0 || close(ends[1]) != 0)
                child_fail("stdout onto the pipe");
            if (in_child)
                in_child();
        },
        binary);
    close(ends[1]);
    close(run.tool.out);
    run.tool.out = ends[0];
    run.held = blocked_writing(run.tool.pid);
    return run;
}

// Lets the held run go on; its own output, without the filler.
ToolRun release(const HeldRun& held)
{
    ToolRun run = finish(held.tool, "");
    run.out.erase(0, held.filled);
    return run;
}

// Cuts the file to 1,000 bytes through cut (its own path or another) while
// the run is held before its first write-back, then lets the run go on: it
// ends with the bytes the file still holds, converted, and grows nothing
// back (read through file). shown: the run's name field.
void expect_cut_seen(const HeldRun& held, const fs::path& cut, const fs::path& file,
                     const std::string& sample, const std::string& shown)
{
    const int cut_status = truncate(cut.c_str(), 1000);
    const ToolRun run = release(held);

    ASSERT_TRUE(held.held) << "the run was not held before its first write-back";
    ASSERT_EQ(cut_status, 0);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, shown + " Reading... Converting... Writing... "
                               "Write error! 1000 bytes converted.\n");
    const std::string after = read_file(file);
    ASSERT_EQ(after.size(), 1000U) << "the file grew back";
    EXPECT_PRED_FORMAT2(same_bytes, after, unsigned_form(sample.substr(0, 1000)));
}

// A run as the unprivileged "nobody" on a file of root's, writable by all,
// can take no lease on it (only the owner can).
fs::path lease_denied(const fs::path& dir, const fs::path& file)
{
    using fs::perms;
    fs::permissions(file, perms::owner_read | perms::owner_write | perms::group_read |
                              perms::group_write | perms::others_read | perms::others_write);
    return tool_for_nobody(dir);
}

// Without a lease, a cut before the write-back is seen: nothing goes back
// past the new end, and the count is what the file holds.
TEST(OtherWriters, AFileCutShortEndsTheRunWithWhatItHolds)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the tool as a user who may take no lease";
    TempDir dir;
    const std::string sample = signed_sample(32 << 20);
    const fs::path file = dir.path / "cut.raw";
    write_file(file, sample);
    const fs::path tool = lease_denied(dir.path, file);

    const HeldRun held = start_held("cut.raw", dir.path, drop_to_nobody, tool);
    expect_cut_seen(held, file, file, sample, "CUT.RAW      ");
}

// A rename over the name during a run, as an editor saves a file, leaves
// the name on a file that was never converted, and the converted one gone:
// the run says so, not "Done!".
TEST(OtherWriters, ARenameOverTheNameIsTold)
{
    TempDir dir;
    const std::string sample = signed_sample(200000);
    const std::string saved(5000, 'x');
    write_file(dir.path / "saved.raw", sample);
    write_file(dir.path / "saved.tmp", saved);

    const HeldRun held = start_held("saved.raw", dir.path, {}, tool_path());
    const int renamed = rename((dir.path / "saved.tmp").c_str(), (dir.path / "saved.raw").c_str());
    const ToolRun run = release(held);

    ASSERT_TRUE(held.held) << "the run was not held before its first write-back";
    ASSERT_EQ(renamed, 0);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "SAVED.RAW     Reading... Converting... Writing... "
                       "Write error! 0 bytes converted.\n"
                       "Another program replaced the file during the run.\n");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / "saved.raw"), saved);
}

// Cuts file to length once the run's first write has landed (its first
// byte converted), while strace still holds the run in that write; sets
// cut when it did. It watches the file's change time, not its bytes,
// until the write: an open of the file before then would be another
// holder, which a run without a lease looks for in /proc and refuses. It
// looks until the run has ended, however long the run takes to reach that
// write on a loaded machine.
std::thread cut_once_written(const fs::path& file, const std::string& sample, off_t length,
                             bool& cut, const std::atomic<bool>& ended)
{
    struct stat before {};
    const bool known = stat(file.c_str(), &before) == 0;
    return std::thread([&file, &sample, length, &cut, &ended, known, before] {
        while (known && !cut && !ended) {
            struct stat now {};
            const bool changed =
                stat(file.c_str(), &now) == 0 && (now.st_mtim.tv_sec != before.st_mtim.tv_sec ||
                                                  now.st_mtim.tv_nsec != before.st_mtim.tv_nsec);
            if (changed) {
                std::ifstream in(file, std::ios::binary);
                const int first = in.get();
                if (first != std::char_traits<char>::eof() &&
                    static_cast<char>(first) != sample[0]) {
                    cut = truncate(file.c_str(), length) == 0;
                    continue;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

// A cut that lands just after the last write is seen by the length asked
// after it. strace holds the run there: its first write to the sample
// returns two seconds late, and meanwhile the test cuts the file. What the
// loop decides from the lengths is tested in process (BlockJudge); what
// this one tests, that the length asked after a write is the file
// system's own, only a real file and a real cut can show.
TEST(OtherWriters, ACutAfterTheLastWriteIsSeen)
{
    const fs::path strace = find_strace();
    if (geteuid() != 0 || strace.empty())
        GTEST_SKIP() << "needs root, to run the tool as a user who may take no lease, and strace";
    TempDir dir;
    const std::string sample = signed_sample(50000);
    const fs::path file = dir.path / "late.raw";
    write_file(file, sample);
    const fs::path tool = lease_denied(dir.path, file);

    bool cut = false;
    std::atomic<bool> ended{false};
    std::thread cutter = cut_once_written(file, sample, 1000, cut, ended);
    const ToolRun run =
        run_zurpa({"-qqq", "-E", LEAKS_UNCHECKED, "-o", "/dev/null", "-u", "nobody", "-e",
                   "trace=write", "-e", "inject=write:delay_exit=2000000:when=1", "-P",
                   file.string(), tool.string(), "late.raw"},
                  dir.path, {strace, {}});
    ended = true;
    cutter.join();

    ASSERT_TRUE(cut) << "the write never landed: status " << run.status << ", " << run.out;
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "LATE.RAW      Reading... Converting... Writing... "
                       "Write error! 1000 bytes converted.\n");
    const std::string after = read_file(file);
    ASSERT_EQ(after.size(), 1000U);
    EXPECT_PRED_FORMAT2(same_bytes, after, unsigned_form(sample.substr(0, 1000)));
}

// Where the system would not tell the length at the open (statx refused,
// as an old container's seccomp profile does, and the fstat after the open
// failing), no later length can tell a cut from the file as it was: a file
// cut under the run must still not end in "Done!". strace fails the open's
// fstat (the third on the file, after the examination's two) and holds the
// first write while the test cuts the file; the run's trace shows that the
// failed fstat came before the first read.
TEST(OtherWriters, ACutIsSeenWithTheLengthAtTheOpenUnknown)
{
    const fs::path strace = find_strace();
    if (geteuid() != 0 || strace.empty())
        GTEST_SKIP() << "needs root, to run the tool as a user who may take no lease, and strace";
    TempDir dir;
    const std::string sample = signed_sample(200000);
    const fs::path file = dir.path / "blind.raw";
    write_file(file, sample);
    const fs::path tool = lease_denied(dir.path, file);
    const fs::path trace = dir.path / "trace";

    bool cut = false;
    std::atomic<bool> ended{false};
    std::thread cutter = cut_once_written(file, sample, 100000, cut, ended);
    const ToolRun run = run_zurpa(
        {"-qqq", "-E", LEAKS_UNCHECKED, "-o", trace.string(), "-u", "nobody", "-e",
         "trace=read,write,statx,fstat,newfstatat", "-e", "inject=statx:error=ENOSYS", "-e",
         "inject=fstat,newfstatat:error=EIO:when=3", "-e", "inject=write:delay_exit=2000000:when=1",
         "-P", file.string(), tool.string(), "blind.raw"},
        dir.path, {strace, {}});
    ended = true;
    cutter.join();

    const std::string traced = read_file(trace);
    const std::size_t failed = traced.find("EIO (Input/output error) (INJECTED)");
    ASSERT_NE(failed, std::string::npos) << traced;
    ASSERT_LT(failed, traced.find("read(")) << "the failed fstat was not the open's";
    ASSERT_TRUE(cut) << "the write never landed: status " << run.status << ", " << run.out;
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "BLIND.RAW     Reading... Converting... Writing... "
                       "Write error! 65535 bytes converted.\n");
    const std::string after = read_file(file);
    ASSERT_EQ(after.size(), 100000U);
    EXPECT_PRED_FORMAT2(same_bytes, after,
                        unsigned_form(sample.substr(0, 65535)) + sample.substr(65535, 34465));
}

// Sets the kernel's lease-break-time for as long as the object lives, with
// the machine's lock held all that time.
struct LeaseBreakTime {
    explicit LeaseBreakTime(const std::string& seconds) : lock(true)
    {
        std::ifstream in(FILE_NAME);
        std::getline(in, before);
        std::ofstream out(FILE_NAME);
        out << seconds << '\n';
        out.flush();
        set = in && out;
    }
    ~LeaseBreakTime()
    {
        if (set) {
            std::ofstream out(FILE_NAME);
            out << before << '\n';
        }
    }
    LeaseBreakTime(const LeaseBreakTime&) = delete;
    LeaseBreakTime& operator=(const LeaseBreakTime&) = delete;
    static constexpr const char* FILE_NAME = "/proc/sys/fs/lease-break-time";
    LeaseTimeLock lock; // first made, last gone
    std::string before;
    bool set = false;
};

struct NoticeCase {
    const char* label;
    bool blocked; // the notice signal blocked in the mask the run inherits
};

class LeaseBreak : public testing::TestWithParam<NoticeCase> {};

// Under a lease, another process's truncate waits for it, at most the
// lease-break-time, cut here to a second: a run held longer has lost its
// lease and finds the file cut, whether or not the notice reached it. The
// second it waits is the kernel's, which no seam stands in for.
TEST_P(LeaseBreak, ARunThatLostItsLeaseSeesTheCut)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to shorten the lease-break-time";
    const LeaseBreakTime one_second("1");
    ASSERT_TRUE(one_second.set) << "cannot set " << LeaseBreakTime::FILE_NAME;
    TempDir dir;
    const std::string sample = signed_sample(32 << 20);
    const fs::path file = dir.path / "lease.raw";
    write_file(file, sample);
    const bool blocked = GetParam().blocked;
    const auto notice_blocked = [blocked] {
        sigset_t notice;
        sigemptyset(&notice);
        sigaddset(&notice, SIGIO);
        if (blocked && sigprocmask(SIG_BLOCK, &notice, nullptr) != 0)
            child_fail("sigprocmask");
    };

    const HeldRun held = start_held("lease.raw", dir.path, notice_blocked, tool_path());
    // The cut waits out the lease.
    expect_cut_seen(held, file, file, sample, "LEASE.RAW    ");
}

INSTANTIATE_TEST_SUITE_P(Notice, LeaseBreak,
                         testing::Values(NoticeCase{"delivered", false},
                                         NoticeCase{"blocked", true}),
                         case_label);

// The pid of pid's child that runs program, once there is one (0 if none
// comes): strace starts children of its own to try the system first.
pid_t child_running(pid_t pid, const fs::path& program)
{
    const std::string children =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children";
    // The kernel keeps 15 bytes of a program's name.
    const std::string name = program.filename().string().substr(0, 15);
    for (int tries = 0; tries < 2000; ++tries) {
        std::ifstream in(children);
        for (pid_t child = 0; in >> child;) {
            std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
            std::string command;
            if (std::getline(comm, command) && command == name)
                return child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
}

// Waits until pid has been inside a write to a descriptor other than
// standard output, at the given position of that descriptor's file, for a
// while: the one write that strace holds. The write before it ends at that
// position too, and strace stops it on its way out; on a loaded machine a
// poll can catch that stop, which lasts a moment only.
bool writing_at(pid_t pid, unsigned long long position)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto HELD = std::chrono::milliseconds(300);
    const std::string proc = "/proc/" + std::to_string(pid);
    Clock::time_point since = Clock::now();
    bool was_there = false;
    for (int tries = 0; tries < 2000; ++tries) {
        std::ifstream status(proc + "/syscall");
        long number = -1;
        std::string fd_text;
        bool there = false;
        if (status >> number >> fd_text && number == SYS_write && fd_text != "0x1") {
            std::ifstream info(proc + "/fdinfo/" +
                               std::to_string(std::stoul(fd_text, nullptr, 16)));
            std::string key;
            unsigned long long at = 0;
            there = info >> key >> at && key == "pos:" && at == position;
        }
        if (there && !was_there)
            since = Clock::now();
        else if (there && Clock::now() - since >= HELD)
            return true;
        was_there = there;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

struct LostCase {
    const char* label;
    const char* lease_seconds; // the lease-break-time for the test
    unsigned write;            // the write to the sample that waits
    const char* delay;         // how long, in microseconds
    bool reader;               // a reader's open first, while the first write waits too
};

// Waits until the run, held by strace in its first write, is there; then
// opens the file for reading as zurpa-probe or cp would, without waiting:
// refused (EAGAIN), the open all the same turns the run's write lease into
// a read lease. True when the run was held and the open refused.
bool reader_during_first_write(pid_t run_pid, const fs::path& file)
{
    if (run_pid == 0 || !writing_at(run_pid, 0))
        return false;
    const int reader = open(file.c_str(), O_RDONLY | O_NONBLOCK);
    const int error = errno;
    if (reader >= 0)
        close(reader);
    return reader < 0 && error == EAGAIN;
}

class LeaseLost : public testing::TestWithParam<LostCase> {};

// A run stopped between the lease's check and its write for longer than
// the lease-break-time (cut here to a second or two) writes into a file cut
// meanwhile, growing it back with zeros between the cut and the block. A
// write inside the file leaves it shorter than at the open; the last block's
// grows it back to its whole length, which only the lease's end while the
// run was away tells. Since nothing can tell where the cut was, no byte is
// counted, and the file is to be restored. A reader's open earlier in the
// run leaves a read lease, which the cut waits for all the same. strace
// holds the run there: the write starts seconds late. No in-process seam
// can stand in for this: what is tested is the kernel's lease, its break
// and its timing.
TEST_P(LeaseLost, BeforeAWriteIsSeenAfterIt)
{
    const fs::path strace = find_strace();
    if (geteuid() != 0 || strace.empty())
        GTEST_SKIP() << "needs root, to shorten the lease-break-time, and strace";
    const LostCase& c = GetParam();
    const LeaseBreakTime short_lease(c.lease_seconds);
    ASSERT_TRUE(short_lease.set) << "cannot set " << LeaseBreakTime::FILE_NAME;
    TempDir dir;
    const std::string sample = signed_sample(200000);
    const fs::path file = dir.path / "gap.raw";
    write_file(file, sample);
    const std::string held_writes =
        c.reader ? "1.." + std::to_string(c.write) + "+" + std::to_string(c.write - 1)
                 : std::to_string(c.write);

    const RunningTool tool =
        start_zurpa({"-qqq", "-E", LEAKS_UNCHECKED, "-o", "/dev/null", "-e", "trace=write", "-e",
                     "inject=write:delay_enter=" + std::string(c.delay) + ":when=" + held_writes,
                     "-P", file.string(), tool_path().string(), "gap.raw"},
                    dir.path, {}, strace);
    const pid_t run_pid = child_running(tool.pid, tool_path());
    const bool read = !c.reader || reader_during_first_write(run_pid, file);
    const bool held =
        run_pid != 0 && writing_at(run_pid, (c.write - 1) * static_cast<unsigned long long>(BLOCK));
    // Waits out the lease, then cuts, while the write still waits.
    const int cut = truncate(file.c_str(), 100000);
    const ToolRun run = finish(tool, "");

    ASSERT_TRUE(read) << "no reader's open refused while the first write waited";
    ASSERT_TRUE(held) << "the run (" << run_pid << ") was not held in a write";
    ASSERT_EQ(cut, 0);
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(run.out, "GAP.RAW       Reading... Converting... Writing... "
                       "Write error! 0 bytes converted.\n"
                       "Another program may have cut the file: restore it from its copy.\n");
}

INSTANTIATE_TEST_SUITE_P(Stopped, LeaseLost,
                         testing::Values(LostCase{"inside_the_file", "1", 2, "3000000", false},
                                         LostCase{"at_the_last_block", "2", 4, "3500000", false},
                                         LostCase{"at_the_last_block_after_a_reader", "1", 4,
                                                  "2500000", true}),
                         case_label);

// With no other open of the file, zurpa holds a lease on it: another
// process cannot open it meanwhile (a non-blocking open is refused, a
// blocking one waits), and a second zurpa's refused open does not end the
// first run.
TEST(OtherWriters, OthersWaitForARunThatHoldsTheFile)
{
    TempDir dir;
    const std::string sample = signed_sample(32 << 20);
    const fs::path file = dir.path / "held.raw";

    int other = -1;
    int open_error = 0;
    ToolRun second;
    const auto meanwhile = [&] {
        other = open(file.c_str(), O_RDWR | O_NONBLOCK);
        open_error = errno;
        if (other >= 0)
            close(other);
        second = run_zurpa({"held.raw"}, dir.path);
    };
    ToolRun run;
    ASSERT_TRUE(run_holding(file, sample, meanwhile, run))
        << "the run ended before it could be stopped";

    EXPECT_LT(other, 0) << "opened during the run";
    EXPECT_EQ(open_error, EWOULDBLOCK);
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(second.out, "File not found!\n");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "HELD.RAW     " + PHASES);
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
}

// Runs a program found on PATH, with its output left to the test's; true
// when it ran and exited 0.
bool ran(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One file through two paths, each with an inode of its own: overlayfs's
// merged path and its upper layer's, or a bindfs mount and its source. A
// lease on the one inode does not see opens, truncates and writes through
// the other.
struct TwoPaths {
    fs::path run;   // the folder zurpa is run in
    fs::path other; // the folder another process uses
    fs::path mount; // what to unmount, once mounted
    std::string skipped;
    explicit TwoPaths(const fs::path& dir, const std::string& kind)
    {
        fs::create_directories(dir / "lower");
        fs::create_directories(dir / "upper");
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "merged");
        if (geteuid() != 0) {
            skipped = "needs root, to mount " + kind;
            return;
        }
        if (kind == "overlayfs") {
            const std::string options = "lowerdir=" + (dir / "lower").string() +
                                        ",upperdir=" + (dir / "upper").string() +
                                        ",workdir=" + (dir / "work").string();
            if (::mount("overlay", (dir / "merged").c_str(), "overlay", 0, options.c_str()) != 0) {
                skipped = std::string("cannot mount overlayfs: ") + std::strerror(errno);
                return;
            }
        } else {
            if (!ran({"bindfs", (dir / "upper").string(), (dir / "merged").string()})) {
                skipped = "cannot mount bindfs (is it installed, is /dev/fuse there?)";
                return;
            }
        }
        mount = dir / "merged";
        run = mount;
        other = dir / "upper";
    }
    ~TwoPaths()
    {
        if (!mount.empty())
            static_cast<void>(umount2(mount.c_str(), MNT_DETACH));
    }
    TwoPaths(const TwoPaths&) = delete;
    TwoPaths& operator=(const TwoPaths&) = delete;
};

struct PathsCase {
    const char* label;
    const char* kind;
    bool through_mount; // zurpa on the mount, the cut through the layer, or the other way
};

class CutThroughAnotherPath : public testing::TestWithParam<PathsCase> {};

// Neither lease sees a cut made through the other path, not even the one on
// ext4 under the mount: the length is asked (from the file system itself,
// past FUSE's cache) around every write, and the run ends with what the
// file still holds.
TEST_P(CutThroughAnotherPath, IsSeen)
{
    const PathsCase& c = GetParam();
    TempDir dir;
    const TwoPaths paths(dir.path, c.kind);
    if (!paths.skipped.empty())
        GTEST_SKIP() << paths.skipped;
    const fs::path& run_in = c.through_mount ? paths.run : paths.other;
    const fs::path& cut_in = c.through_mount ? paths.other : paths.run;
    const std::string sample = signed_sample(32 << 20);
    write_file(run_in / "cut.raw", sample);

    const HeldRun held = start_held("cut.raw", run_in, {}, tool_path());
    expect_cut_seen(held, cut_in / "cut.raw", paths.other / "cut.raw", sample, "CUT.RAW      ");
}

INSTANTIATE_TEST_SUITE_P(Mounted, CutThroughAnotherPath,
                         testing::Values(PathsCase{"overlayfs_merged", "overlayfs", true},
                                         PathsCase{"overlayfs_upper", "overlayfs", false},
                                         PathsCase{"bindfs_mount", "bindfs", true},
                                         PathsCase{"bindfs_source", "bindfs", false}),
                         case_label);

class ThroughAnotherPath : public testing::TestWithParam<const char*> {};

// Standard output on the sample through the other path is the sample all
// the same: nothing is converted and nothing written, both ways round.
TEST_P(ThroughAnotherPath, StandardOutputOnTheSampleIsRefused)
{
    TempDir dir;
    const TwoPaths paths(dir.path, GetParam());
    if (!paths.skipped.empty())
        GTEST_SKIP() << paths.skipped;
    const std::string sample = signed_sample(200000);
    write_file(paths.run / "out.raw", sample);

    for (const auto& [run_in, output] : {std::pair{paths.run, paths.other / "out.raw"},
                                         std::pair{paths.other, paths.run / "out.raw"}}) {
        const fs::path out_file = output;
        const RunningTool tool = start_zurpa({"out.raw"}, run_in, [&out_file] {
            const int fd = open(out_file.c_str(), O_WRONLY | O_APPEND);
            if (fd < 0 || dup2(fd, 1) != 1)
                child_fail("standard output onto the sample");
        });
        const ToolRun run = finish(tool, "");
        EXPECT_EQ(run.status, 3) << "run in " << run_in;
        EXPECT_PRED_FORMAT2(same_bytes, read_file(paths.other / "out.raw"), sample)
            << "run in " << run_in << ": the sample changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Mounted, ThroughAnotherPath, testing::Values("overlayfs", "bindfs"),
                         [](const auto& p) { return std::string(p.param); });

} // namespace
