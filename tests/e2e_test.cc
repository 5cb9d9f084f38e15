// The built zurpa on real files: console bytes, exit status, file bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run_tool.h"
#include "same_bytes.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string USAGE = "ZURPA V1.0 - Convert Amiga sample to PC sample\n"
                          "usage: ZURPA <filename>\n";
const std::string PHASES = " Reading... Converting... Writing... Done!";

struct UsageCase {
    const char* label;
    std::vector<std::string> args;
};

class Usage : public testing::TestWithParam<UsageCase> {};

TEST_P(Usage, PrintsUsageAndTouchesNoFile)
{
    TempDir dir;
    const std::string sample = signed_sample(300);
    for (const char* name : {"a.raw", "b.raw", "c.raw"})
        write_file(dir.path / name, sample);

    const ToolRun run = run_zurpa(GetParam().args, dir.path);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, USAGE);
    EXPECT_EQ(run.err, "");
    for (const char* name : {"a.raw", "b.raw", "c.raw"})
        EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / name), sample) << name;
}

INSTANTIATE_TEST_SUITE_P(Arguments, Usage,
                         testing::Values(UsageCase{"none", {}},
                                         UsageCase{"two", {"a.raw", "b.raw"}},
                                         UsageCase{"three", {"a.raw", "b.raw", "c.raw"}}),
                         case_label);

TEST(Usage, AnOptionIsAFileName)
{
    TempDir dir;
    const std::string sample = signed_sample(300);
    write_file(dir.path / "-h", sample);

    const ToolRun run = run_zurpa({"-h"}, dir.path);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "-H           " + PHASES);
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / "-h"), unsigned_form(sample));
}

// "/?" asks for help on Windows and DOS alone: on Linux it names a file,
// here the root folder's "?", which is not there.
TEST(Usage, SlashQuestionMarkIsAFileName)
{
    TempDir dir;
    const ToolRun run = run_zurpa({"/?"}, dir.path);

    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "File not found!\n");
}

struct OpenCase {
    const char* label;
    std::string arg;
};

class OpenFailure : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailure, SaysFileNotFoundAndCreatesNothing)
{
    TempDir dir;
    fs::create_directory(dir.path / "folder");

    const ToolRun run = run_zurpa({GetParam().arg}, dir.path);

    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "File not found!\n");
    EXPECT_EQ(run.err, "");
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(dir.path))
        entries.push_back(entry.path().filename());
    EXPECT_EQ(entries, std::vector<fs::path>{"folder"});
}

INSTANTIATE_TEST_SUITE_P(Causes, OpenFailure,
                         testing::Values(OpenCase{"missing", "missing.raw"},
                                         OpenCase{"directory", "folder"},
                                         OpenCase{"empty_name", ""},
                                         OpenCase{"missing_directory", "nowhere/x.raw"}),
                         case_label);

TEST(OpenFailure, FileTheUserMayNotWrite)
{
    TempDir dir;
    // Root writes anything, so as root the tool runs as nobody, who must be
    // able to reach the file but not write it.
    const fs::path tool = tool_for_nobody(dir.path);
    const std::string sample = signed_sample(1000);
    write_file(dir.path / "locked.raw", sample);
    fs::permissions(dir.path / "locked.raw",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const ToolRun run = run_zurpa({"locked.raw"}, dir.path, {tool, drop_to_nobody});

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "File not found!\n");
    EXPECT_EQ(run.err, "");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / "locked.raw"), sample);
}

// As root too, which may write anything: a file with no write bit is
// read-only, as the read-only attribute is on DOS and Windows.
TEST(OpenFailure, FileWithNoWriteBitIsRefusedForEveryone)
{
    TempDir dir;
    const std::string sample = signed_sample(1000);
    write_file(dir.path / "r.raw", sample);
    fs::permissions(dir.path / "r.raw",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const ToolRun run = run_zurpa({"r.raw"}, dir.path);

    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "File not found!\n");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / "r.raw"), sample);
}

// Stops a run that would never end (a device read forever) well before the
// test's own time-out.
void time_limit()
{
    alarm(20);
}

struct NotASampleCase {
    const char* label;
    std::function<std::string(const fs::path& dir)> make; // returns the argument
};

class NotASample : public testing::TestWithParam<NotASampleCase> {};

TEST_P(NotASample, IsRefusedLikeAMissingFile)
{
    TempDir dir;
    const std::string arg = GetParam().make(dir.path);

    const ToolRun run = run_zurpa({arg}, dir.path, {tool_path(), time_limit});

    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "File not found!\n");
    EXPECT_EQ(run.err, "");
}

std::string make_socket(const fs::path& dir)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (dir / "sock.raw").string();
    EXPECT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    return "sock.raw";
}

std::string link_to(const fs::path& dir, const fs::path& target)
{
    fs::create_symlink(target, dir / "link.raw");
    return "link.raw";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotASample,
    testing::Values(
        NotASampleCase{"endless_device", [](const fs::path&) { return std::string("/dev/zero"); }},
        NotASampleCase{"random_device",
                       [](const fs::path&) { return std::string("/dev/urandom"); }},
        NotASampleCase{"null_device", [](const fs::path&) { return std::string("/dev/null"); }},
        NotASampleCase{"fifo", make_fifo}, NotASampleCase{"socket", make_socket},
        NotASampleCase{"link_to_a_device",
                       [](const fs::path& dir) { return link_to(dir, "/dev/zero"); }},
        NotASampleCase{"dangling_link",
                       [](const fs::path& dir) { return link_to(dir, dir / "gone.raw"); }},
        NotASampleCase{"pseudo_terminal_master",
                       [](const fs::path&) { return std::string("/dev/ptmx"); }},
        NotASampleCase{"proc_file", [](const fs::path&) { return std::string("/proc/self/comm"); }},
        NotASampleCase{"link_to_a_proc_file",
                       [](const fs::path& dir) { return link_to(dir, "/proc/self/comm"); }}),
    case_label);

// The kernel's file systems whose regular files hold no stored bytes: a
// message queue, binfmt_misc's settings. Each is mounted in the test's
// folder, which needs root and mount rights; without them the case skips.
struct KernelFileCase {
    const char* label;
    const char* type;
    const char* file; // made in the mount when create is set, else its own
    bool create;
};

class KernelFile : public testing::TestWithParam<KernelFileCase> {};

TEST_P(KernelFile, IsRefusedUnread)
{
    TempDir dir;
    const fs::path where = dir.path / "mnt";
    fs::create_directory(where);
    if (mount("none", where.c_str(), GetParam().type, 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount " << GetParam().type << ": " << std::strerror(errno);
    const fs::path file = where / GetParam().file;
    if (GetParam().create) {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0)
            close(fd);
    }
    const std::string before = read_file(file);

    const ToolRun run = run_zurpa({file.string()}, dir.path, {tool_path(), time_limit});
    const std::string after = read_file(file);
    EXPECT_EQ(umount(where.c_str()), 0);

    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "File not found!\n");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Systems, KernelFile,
                         testing::Values(KernelFileCase{"message_queue", "mqueue", "q.raw", true},
                                         KernelFileCase{"binfmt_misc", "binfmt_misc", "status",
                                                        false}),
                         case_label);

TEST(Links, ALinkToASampleConvertsTheFileAndStaysALink)
{
    TempDir dir;
    const std::string sample = signed_sample(70000);
    write_file(dir.path / "kick.raw", sample);
    fs::create_symlink("kick.raw", dir.path / "kick-alias.raw");

    const ToolRun run = run_zurpa({"kick-alias.raw"}, dir.path);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "KICK-ALIAS.RAW" + PHASES);
    EXPECT_TRUE(fs::is_symlink(dir.path / "kick-alias.raw"));
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / "kick.raw"), unsigned_form(sample));
}

// Standard descriptors the caller left closed are filled before the sample
// is opened: otherwise the sample would take one of them, and the progress
// text would go into it or the run would refuse it as its own output.
struct ClosedCase {
    const char* label;
    std::vector<int> closed;
};

class ClosedDescriptors : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedDescriptors, AreNotTakenByTheSample)
{
    TempDir dir;
    const std::string sample = signed_sample(100000);
    write_file(dir.path / "a.raw", sample);
    const std::vector<int> closed = GetParam().closed;
    const auto close_them = [&closed] {
        for (const int fd : closed)
            close(fd);
    };

    const ToolRun run = run_zurpa({"a.raw"}, dir.path, {tool_path(), close_them});

    EXPECT_EQ(run.status, 0);
    const std::string after = read_file(dir.path / "a.raw");
    ASSERT_EQ(after.size(), sample.size()) << "written into";
    EXPECT_PRED_FORMAT2(same_bytes, after, unsigned_form(sample));
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedDescriptors,
                         testing::Values(ClosedCase{"input_and_output", {0, 1}},
                                         ClosedCase{"output_and_errors", {1, 2}},
                                         ClosedCase{"all_three", {0, 1, 2}},
                                         ClosedCase{"input", {0}}, ClosedCase{"output", {1}}),
                         case_label);

// A sample that is also standard output (`zurpa ro.raw >>ro.raw`) is left
// alone with no message: writable, or refused as well, read-only for
// everyone or write-only to the user running zurpa, who then cannot read it.
struct RefusedOutputCase {
    const char* label;
    fs::perms mode;
    bool as_nobody;
};

class RefusedOnStandardOutput : public testing::TestWithParam<RefusedOutputCase> {};

TEST_P(RefusedOnStandardOutput, StaysUntouched)
{
    TempDir dir;
    const fs::path tool = tool_for_nobody(dir.path);
    const std::string sample = signed_sample(100000);
    const fs::path file = dir.path / "ro.raw";
    write_file(file, sample);
    fs::permissions(file, GetParam().mode);
    const bool as_nobody = GetParam().as_nobody;
    const auto onto_sample = [&file, as_nobody] {
        if (as_nobody)
            drop_to_nobody();
        const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || dup2(fd, 1) < 0)
            child_fail("stdout onto the sample");
    };

    const ToolRun run = run_zurpa({"ro.raw"}, dir.path, {tool, onto_sample});

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string after = read_file(file);
    EXPECT_EQ(after.size(), sample.size()) << "written into";
    EXPECT_PRED_FORMAT2(same_bytes, after, sample) << "the sample changed";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RefusedOnStandardOutput,
    testing::Values(
        RefusedOutputCase{"writable",
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read,
                          false},
        RefusedOutputCase{"no_write_bit",
                          fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                          false},
        RefusedOutputCase{"write_only_to_the_user",
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_write,
                          true}),
    case_label);

TEST(Busy, AFileAnotherRunHoldsIsLeftAlone)
{
    TempDir dir;
    const std::string sample = signed_sample(100000);
    const fs::path file = dir.path / "busy.raw";
    write_file(file, sample);
    // The lock a first run holds for its whole run.
    const int holder = open(file.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);

    const ToolRun busy = run_zurpa({"busy.raw"}, dir.path);
    EXPECT_EQ(busy.status, 3);
    EXPECT_EQ(busy.out, "File not found!\n");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), sample);

    close(holder);
    const ToolRun free = run_zurpa({"busy.raw"}, dir.path);
    EXPECT_EQ(free.status, 0);
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
}

struct NameCase {
    const char* label;
    std::string arg;   // as typed, and the file's name on disk
    std::string shown; // the start of the console line, up to " Reading... "
    const char* locale = "C.UTF-8";
};

class DisplayName : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, ShowsUpperCasedPaddedNameAndKeepsTheFileName)
{
    TempDir dir;
    fs::create_directories(dir.path / "samples" / "drums");
    const std::string sample = signed_sample(5000);
    write_file(dir.path / GetParam().arg, sample);
    const char* locale = GetParam().locale;
    const auto in_locale = [locale] {
        if (setenv("LC_ALL", locale, 1) != 0)
            child_fail("setenv");
    };

    const ToolRun run = run_zurpa({GetParam().arg}, dir.path, {tool_path(), in_locale});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, GetParam().shown + PHASES);
    EXPECT_EQ(run.err, "");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / GetParam().arg), unsigned_form(sample));
}

// The shown name end to end: the caller's locale picks how the bytes above
// 127 are taken, the name is shown in capitals in its field, and the file
// keeps its own name. In the C locale the bytes 0x80 to 0x9F are controls,
// even inside what would be UTF-8 (U+00DB is C3 9B, and 9B alone is CSI).
// The other names, the field and the locales are tested in process
// (display_name_test.cc, driver_test.cc, linux/console_test.cc).
INSTANTIATE_TEST_SUITE_P(Names, DisplayName,
                         testing::Values(NameCase{"c_locale_c1_bytes", "\xc3\x9b\x9b\xc3\xa9.raw",
                                                  "\xc3??\xc3\xa9.RAW    ", "C"}),
                         case_label);

class Sizes : public testing::TestWithParam<std::size_t> {};

TEST_P(Sizes, ConvertsEveryByteKeepsTheLengthAndASecondRunRestores)
{
    TempDir dir;
    const fs::path file = dir.path / "sample.raw";
    const std::string sample = signed_sample(GetParam());
    write_file(file, sample);

    const ToolRun first = run_zurpa({"sample.raw"}, dir.path);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "SAMPLE.RAW   " + PHASES);
    EXPECT_EQ(first.err, "");
    const std::string converted = read_file(file);
    ASSERT_EQ(converted.size(), sample.size());
    EXPECT_PRED_FORMAT2(same_bytes, converted, unsigned_form(sample)) << "converted bytes differ";

    const ToolRun second = run_zurpa({"sample.raw"}, dir.path);
    EXPECT_EQ(second.status, 0);
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), sample)
        << "second run did not restore the file";
}

// Around the 65,535-byte block edge, and a few megabytes.
INSTANTIATE_TEST_SUITE_P(AroundTheBlockEdge, Sizes,
                         testing::Values(0, 1, BLOCK - 1, BLOCK, BLOCK + 1, BLOCK * 2,
                                         BLOCK * 2 + 1, BLOCK * 2 + 2, 3'000'001),
                         [](const auto& p) { return "bytes_" + std::to_string(p.param); });

// From a shell with no trap, as a user's `ulimit -f` sets it: the write
// that crosses the limit fails instead of killing the run part-way.
TEST(Failure, AFileSizeLimitEndsTheRunWithTheExactCount)
{
    TempDir dir;
    const std::string sample = signed_sample(300000);
    const fs::path file = dir.path / "limit.raw";
    write_file(file, sample);

    // 200 of the shell's blocks, part-way through the second or third block.
    const ToolRun run =
        run_zurpa({"-c", "ulimit -f 200 && exec \"$0\" limit.raw", tool_path().string()}, dir.path,
                  {"/bin/sh", {}});

    EXPECT_EQ(run.signal, 0) << "killed part-way";
    EXPECT_EQ(run.status, 4);
    const std::string head = "LIMIT.RAW     Reading... Converting... Writing... Write error! ";
    ASSERT_EQ(run.out.substr(0, head.size()), head);
    const std::size_t limit = std::stoul(run.out.substr(head.size()));
    constexpr std::size_t SHELL_BLOCKS = 200;
    EXPECT_TRUE(limit == SHELL_BLOCKS * 512 || limit == SHELL_BLOCKS * 1024) << run.out;
    EXPECT_EQ(run.out, head + std::to_string(limit) + " bytes converted.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample, limit))
        << "expected exactly the first " << limit << " bytes converted";
}

// A run on a file long enough to take a while, stopped as soon as it has
// opened the file so that the signals surely arrive mid-run, sent them in
// order, then let go.
struct SignalledRun {
    bool stopped = false; // false: the run ended before it could be stopped
    ToolRun run;
    bool whole = false; // the file wholly converted afterwards
};

SignalledRun run_signalled(const std::string& name, const std::vector<int>& signals,
                           const std::function<void()>& in_child = {})
{
    TempDir dir;
    const std::string sample = signed_sample(32 << 20);
    write_file(dir.path / name, sample);

    const RunningTool tool = start_zurpa({name}, dir.path, in_child);
    const std::string shown = read_until(tool, "Reading... ");
    SignalledRun result;
    result.stopped = stop_while_running(tool, result.run);
    if (!result.stopped)
        return result;
    for (const int sig : signals)
        EXPECT_EQ(kill(tool.pid, sig), 0) << "signal " << sig;
    EXPECT_EQ(kill(tool.pid, SIGCONT), 0);
    result.run = finish(tool, shown);
    result.whole = read_file(dir.path / name) == unsigned_form(sample);
    return result;
}

// A signal during a run is held until the file is whole, then ends the
// tool, a second signal too.
struct SignalCase {
    const char* label;
    int sig;
};

class Interrupt : public testing::TestWithParam<SignalCase> {};

TEST_P(Interrupt, WaitsForTheWholeFileThenEndsByTheSignal)
{
    const int sig = GetParam().sig;
    const SignalledRun r = run_signalled("long.raw", {sig, SIGTERM});

    ASSERT_TRUE(r.stopped) << "the run ended before it could be stopped";
    EXPECT_TRUE(r.run.signal == sig || r.run.signal == SIGTERM)
        << "ended by signal " << r.run.signal << ", status " << r.run.status;
    EXPECT_EQ(r.run.out, "LONG.RAW     " + PHASES);
    EXPECT_TRUE(r.whole) << "left part converted";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupt,
    testing::Values(SignalCase{"interrupt", SIGINT}, SignalCase{"terminate", SIGTERM},
                    SignalCase{"hang_up", SIGHUP}, SignalCase{"quit", SIGQUIT},
                    SignalCase{"user_1", SIGUSR1}, SignalCase{"alarm", SIGALRM},
                    SignalCase{"cpu_limit", SIGXCPU}, SignalCase{"broken_pipe", SIGPIPE},
                    SignalCase{"real_time", SIGRTMIN + 2}),
    case_label);

// Alone, each signal whose default action ends a process is the one the run
// ends by, and only once the whole file is converted: 32 and 33, which the C
// library keeps for itself and will not put in a signal set, the stack
// fault, and a SIGIO sent by another process, which is not the lease's
// notice from the kernel.
class EverySignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EverySignal, IsHeldUntilTheFileIsWholeThenEndsTheRun)
{
    const SignalledRun r = run_signalled("long.raw", {GetParam().sig});

    ASSERT_TRUE(r.stopped) << "the run ended before it could be stopped";
    EXPECT_EQ(r.run.signal, GetParam().sig) << "status " << r.run.status;
    EXPECT_EQ(r.run.out, "LONG.RAW     " + PHASES);
    EXPECT_TRUE(r.whole) << "left part converted";
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EverySignal,
    testing::Values(SignalCase{"signal_32", 32}, SignalCase{"signal_33", 33},
                    SignalCase{"stack_fault", SIGSTKFLT}, SignalCase{"io_sent_by_kill", SIGIO},
                    SignalCase{"power", SIGPWR}, SignalCase{"virtual_alarm", SIGVTALRM},
                    SignalCase{"profiling", SIGPROF}, SignalCase{"user_2", SIGUSR2},
                    SignalCase{"last_real_time", SIGRTMAX}),
    case_label);

class IgnoredSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(IgnoredSignal, StaysIgnoredThroughARun)
{
    const int sig = GetParam().sig;
    const SignalledRun r = run_signalled("nohup.raw", {sig}, [sig] { std::signal(sig, SIG_IGN); });

    ASSERT_TRUE(r.stopped) << "the run ended before it could be stopped";
    EXPECT_EQ(r.run.signal, 0);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "NOHUP.RAW    " + PHASES);
    EXPECT_TRUE(r.whole);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal,
                         testing::Values(SignalCase{"hang_up", SIGHUP}, SignalCase{"quit", SIGQUIT},
                                         SignalCase{"io", SIGIO}),
                         case_label);

// An ignored signal that comes first does not stand in for a held one that
// comes after it: the run ends by the second, as a shell's status 143 tells.
TEST_P(IgnoredSignal, DoesNotHideTheNextOne)
{
    const int sig = GetParam().sig;
    const SignalledRun r =
        run_signalled("nohup.raw", {sig, SIGTERM}, [sig] { std::signal(sig, SIG_IGN); });

    ASSERT_TRUE(r.stopped) << "the run ended before it could be stopped";
    EXPECT_EQ(r.run.signal, SIGTERM) << "status " << r.run.status;
    EXPECT_EQ(r.run.out, "NOHUP.RAW    " + PHASES);
    EXPECT_TRUE(r.whole);
}

// A signal that the caller blocks stays blocked after the run: it does not
// end it, and waits for the caller's program to unblock it.
TEST(BlockedSignal, StaysBlockedThroughARun)
{
    const auto block_user_1 = [] {
        sigset_t user_1;
        sigemptyset(&user_1);
        sigaddset(&user_1, SIGUSR1);
        if (sigprocmask(SIG_BLOCK, &user_1, nullptr) != 0)
            child_fail("block SIGUSR1");
    };
    const SignalledRun r = run_signalled("blocked.raw", {SIGUSR1}, block_user_1);

    ASSERT_TRUE(r.stopped) << "the run ended before it could be stopped";
    EXPECT_EQ(r.run.signal, 0);
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "BLOCKED.RAW  " + PHASES);
    EXPECT_TRUE(r.whole);
}

} // namespace
