// The built zurpa-probe on real files: its lines, its status, and that it
// only reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "formats/sample_header.h"
#include "run_tool.h"
#include "same_bytes.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "sound_sample.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string USAGE = "usage: zurpa-probe [--] FILE...\n";

// The probe under test: the one built beside the tests, or the one that the
// environment's ZURPA_PROBE_TOOL names (another build of the same source).
fs::path probe_path()
{
    const char* other = std::getenv("ZURPA_PROBE_TOOL");
    return other != nullptr && *other != '\0' ? fs::path(other) : fs::path(ZURPA_PROBE_BINARY);
}

ToolRun run_probe(const std::vector<std::string>& args, const fs::path& cwd,
                  const std::function<void()>& in_child = {})
{
    RunOptions options;
    options.binary = probe_path();
    options.in_child = in_child;
    return run_zurpa(args, cwd, options);
}

struct FileCase {
    const char* label;
    std::string bytes;
    std::string answer; // the line after "NAME: "
    int status;
};

// Files whose answer is "cannot tell" by any detector that is never wrong,
// and a sound in either form, whole, which needs the detector's decision.
class ProbeLines : public testing::TestWithParam<FileCase> {};

TEST_P(ProbeLines, OneLineAndTheStatus)
{
    TempDir dir;
    write_file(dir.path / "sample.raw", GetParam().bytes);
    const ToolRun run = run_probe({"sample.raw"}, dir.path);
    EXPECT_EQ(run.out, "sample.raw: " + GetParam().answer + "\n");
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Files, ProbeLines,
                         testing::Values(FileCase{"noise", noise_sample(100000),
                                                  "cannot tell (noise or no 8-bit PCM)", 3},
                                         FileCase{"empty", "", "cannot tell (too short)", 3},
                                         FileCase{"silence", std::string(100000, '\0'),
                                                  "cannot tell (silence or a constant)", 3},
                                         FileCase{"unsigned_silence", std::string(100000, '\x80'),
                                                  "cannot tell (silence or a constant)", 3},
                                         FileCase{"signed", sound_sample(300000), "signed", 0},
                                         FileCase{"unsigned", unsigned_form(sound_sample(300000)),
                                                  "unsigned", 1}),
                         case_label);

struct CutCase {
    const char* label;
    std::string bytes;
    const char* first; // the form before the boundary
    const char* then;  // and after it
    unsigned long long cut;
};

class ProbeCut : public testing::TestWithParam<CutCase> {};

// Converted part-way: the line names a span around the true boundary.
TEST_P(ProbeCut, TheBoundaryLiesInTheSpanShown)
{
    TempDir dir;
    write_file(dir.path / "cut.raw", GetParam().bytes);
    const ToolRun run = run_probe({"cut.raw"}, dir.path);
    const std::regex line(std::string("cut\\.raw: ") + GetParam().first + " to byte ([0-9]+), " +
                          GetParam().then + " from byte ([0-9]+)\n");
    std::smatch found;
    ASSERT_TRUE(std::regex_match(run.out, found, line)) << run.out;
    const unsigned long long low = std::stoull(found[1]);
    const unsigned long long high = std::stoull(found[2]);
    EXPECT_LE(low, GetParam().cut);
    EXPECT_GE(high, GetParam().cut);
    EXPECT_EQ(run.status, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeCut,
    testing::Values(
        CutCase{"a_page", unsigned_form(sound_sample(300000), PAGE * 2), "unsigned", "signed",
                PAGE * 2},
        CutCase{"a_block", unsigned_form(sound_sample(300000), BLOCK), "unsigned", "signed", BLOCK},
        CutCase{"turned_back", unsigned_form(unsigned_form(sound_sample(300000)), BLOCK * 2),
                "signed", "unsigned", BLOCK * 2}),
    case_label);

struct ManyCase {
    const char* label;
    std::vector<std::string> names;
    std::string out;
    int status;
};

// Each file's line in the order given; the status is the largest answer.
// The rows with a signed or unsigned file need the detector's decision.
class ProbeMany : public testing::TestWithParam<ManyCase> {};

void write_named_samples(const fs::path& dir)
{
    write_file(dir / "noise.raw", noise_sample(100000));
    write_file(dir / "empty.raw", "");
    write_file(dir / "signed.raw", sound_sample(300000));
    write_file(dir / "unsigned.raw", unsigned_form(sound_sample(300000)));
}

TEST_P(ProbeMany, LinesInOrderAndTheLargestStatus)
{
    TempDir dir;
    write_named_samples(dir.path);
    const ToolRun run = run_probe(GetParam().names, dir.path);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.status, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeMany,
    testing::Values(
        ManyCase{
            "cannot_tell_twice",
            {"noise.raw", "empty.raw"},
            "noise.raw: cannot tell (noise or no 8-bit PCM)\nempty.raw: cannot tell (too short)\n",
            3},
        ManyCase{"cannot_read_in_the_middle",
                 {"noise.raw", "missing.raw", "empty.raw"},
                 "noise.raw: cannot tell (noise or no 8-bit PCM)\nmissing.raw: cannot "
                 "read\nempty.raw: cannot tell (too short)\n",
                 4},
        ManyCase{"the_same_file_twice",
                 {"noise.raw", "noise.raw"},
                 "noise.raw: cannot tell (noise or no 8-bit PCM)\nnoise.raw: cannot tell (noise or "
                 "no 8-bit PCM)\n",
                 3},
        ManyCase{"signed_then_unsigned",
                 {"signed.raw", "unsigned.raw"},
                 "signed.raw: signed\nunsigned.raw: unsigned\n",
                 1},
        ManyCase{"unsigned_then_signed",
                 {"unsigned.raw", "signed.raw"},
                 "unsigned.raw: unsigned\nsigned.raw: signed\n",
                 1},
        ManyCase{"signed_and_cannot_tell",
                 {"signed.raw", "noise.raw"},
                 "signed.raw: signed\nnoise.raw: cannot tell (noise or no 8-bit PCM)\n",
                 3}),
    case_label);

// A program the header tests make their files with, from the places
// Debian installs it; missing, the test skips, and fails so under CI.
fs::path find_program(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        fs::path place = fs::path(folder) / name;
        if (access(place.c_str(), X_OK) == 0)
            return place;
    }
    return {};
}

struct HeaderCase {
    const char* label;
    const char* maker;             // sox or ffmpeg
    std::vector<std::string> args; // after the input; the output's name last
    std::string answer;
    // The output as a pipe leaves it ("-" or "pipe:" last in args, written
    // to this name), or as a copy cut short by so many bytes.
    const char* streamed_to = nullptr;
    std::size_t cut = 0;
};

// Files that sox and ffmpeg write from a signed sample: each is named by its
// format and left alone, status 6, however signed its sound.
class ProbeHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(ProbeHeaders, NamedNotProbed)
{
    const fs::path maker = find_program(GetParam().maker);
    if (maker.empty()) {
        ASSERT_FALSE(under_ci()) << GetParam().maker << " is missing";
        GTEST_SKIP() << GetParam().maker << " is missing (apt-get install " << GetParam().maker
                     << ")";
    }
    TempDir dir;
    write_file(dir.path / "in.raw", sound_sample(4000));
    std::vector<std::string> args;
    if (std::string(GetParam().maker) == "sox")
        args = {"-t", "s8", "-r", "8000", "-c", "1", "in.raw"};
    else
        args = {"-hide_banner", "-loglevel", "error", "-f", "s8",    "-ar",
                "8000",         "-ac",       "1",     "-i", "in.raw"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    RunOptions options;
    options.binary = maker;
    const ToolRun made = run_zurpa(args, dir.path, options);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string name = GetParam().args.back();
    if (GetParam().streamed_to != nullptr) {
        name = GetParam().streamed_to;
        write_file(dir.path / name, made.out);
    }
    if (GetParam().cut != 0)
        fs::resize_file(dir.path / name, fs::file_size(dir.path / name) - GetParam().cut);
    const ToolRun run = run_probe({name}, dir.path);
    EXPECT_EQ(run.out, name + ": " + GetParam().answer + " file, not a raw sample\n");
    EXPECT_EQ(run.status, 6);
    EXPECT_EQ(run.err, "");

    // A mistaken zurpa run over it: named as such, and the run it asks for
    // restores the file.
    const std::string before = read_file(dir.path / name);
    ASSERT_EQ(run_zurpa({name}, dir.path).status, 0);
    const ToolRun converted = run_probe({name}, dir.path);
    EXPECT_EQ(converted.out, name + ": " + GetParam().answer +
                                 " file, converted by mistake: run zurpa on it once more to "
                                 "restore it\n");
    EXPECT_EQ(converted.status, 6);
    ASSERT_EQ(run_zurpa({name}, dir.path).status, 0);
    EXPECT_PRED_FORMAT2(same_bytes, read_file(dir.path / name), before);

    // A few bytes in front of the header (sound, silence, noise): still named.
    for (const std::string& prefix : {sound_sample(3), std::string(16, '\0'), noise_sample(1)}) {
        write_file(dir.path / name, prefix + before);
        const ToolRun shifted = run_probe({name}, dir.path);
        EXPECT_EQ(shifted.out, name + ": " + GetParam().answer + " file, not a raw sample\n")
            << prefix.size() << " bytes in front";
        EXPECT_EQ(shifted.status, 6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeHeaders,
    testing::Values(
        HeaderCase{"iff_8svx", "sox", {"-t", "8svx", "KICK.IFF"}, "IFF 8SVX"},
        HeaderCase{"aiff", "sox", {"-t", "aiff", "KICK.AIF"}, "AIFF"},
        HeaderCase{"aifc", "sox", {"-t", "aifc", "KICK.AIFC"}, "AIFF-C"},
        HeaderCase{"wav", "sox", {"-t", "wav", "KICK.WAV"}, "RIFF WAVE"},
        HeaderCase{"au", "sox", {"-t", "au", "KICK.AU"}, "Sun/NeXT .au"},
        HeaderCase{"voc", "sox", {"-t", "voc", "KICK.VOC"}, "Creative Voice"},
        HeaderCase{"flac", "sox", {"-t", "flac", "KICK.FLAC"}, "FLAC"},
        HeaderCase{"ogg", "sox", {"-t", "ogg", "KICK.OGG"}, "Ogg"},
        HeaderCase{"mp3_with_id3", "ffmpeg", {"-y", "KICK.MP3"}, "MP3"},
        HeaderCase{"avr", "sox", {"-t", "avr", "KICK.AVR"}, "AVR"},
        HeaderCase{"nist_sphere", "sox", {"-t", "sph", "KICK.SPH"}, "NIST SPHERE"},
        // Lengths that a pipe leaves unknown or a cut leaves
        // too large: named by the fields inside.
        HeaderCase{"aiff_streamed_by_ffmpeg",
                   "ffmpeg",
                   {"-c:a", "pcm_s8", "-f", "aiff", "pipe:"},
                   "AIFF",
                   "KICK.AIF"},
        HeaderCase{"aiff_streamed_by_sox", "sox", {"-t", "aiff", "-"}, "AIFF", "KICK.AIF"},
        HeaderCase{"wav_streamed", "sox", {"-t", "wav", "-"}, "RIFF WAVE", "KICK.WAV"},
        HeaderCase{"au_streamed", "sox", {"-t", "au", "-"}, "Sun/NeXT .au", "KICK.AU"},
        HeaderCase{"iff_8svx_cut", "sox", {"-t", "8svx", "KICK.IFF"}, "IFF 8SVX", nullptr, 1},
        HeaderCase{"aiff_cut", "sox", {"-t", "aiff", "KICK.AIF"}, "AIFF", nullptr, 100},
        HeaderCase{"wav_cut", "sox", {"-t", "wav", "KICK.WAV"}, "RIFF WAVE", nullptr, 1},
        HeaderCase{"au_cut", "sox", {"-t", "au", "KICK.AU"}, "Sun/NeXT .au", nullptr, 1},
        HeaderCase{"avr_cut", "sox", {"-t", "avr", "KICK.AVR"}, "AVR", nullptr, 2}),
    case_label);

// Sound whose first bytes merely spell a magic is still probed as sound.
TEST(ProbeHeaders, SoundStartingWithAMagicIsProbedAsSound)
{
    for (const std::string& magic : std::vector<std::string>{
             "FORM", "RIFF", ".snd", "PK\x03\x04", "ID3\x03", "fLaC", "2BIT", "NIST_1A\n",
             std::string("FORM\0\0\0\0AIFF", 12), std::string("RIFF\0\0\0\0WAVE", 12)}) {
        TempDir dir;
        std::string sample = sound_sample(300000);
        sample.replace(0, magic.size(), magic);
        write_file(dir.path / "SAMPLE.RAW", sample);
        const ToolRun run = run_probe({"SAMPLE.RAW"}, dir.path);
        EXPECT_EQ(run.out, "SAMPLE.RAW: signed\n") << magic;
        EXPECT_EQ(run.status, 0) << magic;
    }
}

// With several files, a header ranks between cannot tell and cannot read.
TEST(ProbeHeaders, AHeaderRanksBetweenCannotTellAndCannotRead)
{
    TempDir dir;
    write_file(dir.path / "NOISE.RAW", noise_sample(100000));
    write_file(dir.path / "SIGNED.RAW", sound_sample(300000));
    write_file(dir.path / "HEAD.GZ",
               std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + noise_sample(100));
    const std::string header = "HEAD.GZ: gzip file, not a raw sample\n";
    struct Row {
        std::vector<std::string> names;
        std::string out;
        int status;
    };
    const std::vector<Row> rows = {
        {{"HEAD.GZ"}, header, 6},
        {{"SIGNED.RAW", "HEAD.GZ"}, "SIGNED.RAW: signed\n" + header, 6},
        {{"HEAD.GZ", "NOISE.RAW"}, header + "NOISE.RAW: cannot tell (noise or no 8-bit PCM)\n", 6},
        {{"NOISE.RAW", "HEAD.GZ"}, "NOISE.RAW: cannot tell (noise or no 8-bit PCM)\n" + header, 6},
        {{"HEAD.GZ", "MISSING.RAW"}, header + "MISSING.RAW: cannot read\n", 4},
        {{"MISSING.RAW", "HEAD.GZ"}, "MISSING.RAW: cannot read\n" + header, 4},
    };
    for (const Row& row : rows) {
        const ToolRun run = run_probe(row.names, dir.path);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.status, row.status) << row.out;
    }
}

struct OptionCase {
    const char* label;
    std::vector<std::string> args;
    int status;
    std::string out;   // standard output, or the start of it (help)
    bool out_is_start; // out is only how the output starts
    std::string err;
};

class ProbeOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(ProbeOptions, StatusAndText)
{
    TempDir dir;
    for (const char* name : {"noise.raw", "--help", "-"})
        write_file(dir.path / name, noise_sample(100000));
    const ToolRun run = run_probe(GetParam().args, dir.path);
    EXPECT_EQ(run.status, GetParam().status);
    if (GetParam().out_is_start)
        EXPECT_EQ(run.out.substr(0, GetParam().out.size()), GetParam().out);
    else
        EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ProbeOptions,
    testing::Values(
        OptionCase{"no_file", {}, 5, "", false, USAGE},
        OptionCase{"only_the_end_of_options", {"--"}, 5, "", false, USAGE},
        OptionCase{"unknown_option_first",
                   {"-x", "noise.raw"},
                   5,
                   "",
                   false,
                   "zurpa-probe: unknown option -x\n" + USAGE},
        OptionCase{"unknown_option_after_a_file",
                   {"noise.raw", "--bogus"},
                   5,
                   "",
                   false,
                   "zurpa-probe: unknown option --bogus\n" + USAGE},
        OptionCase{
            "h_is_no_option", {"-h"}, 5, "", false, "zurpa-probe: unknown option -h\n" + USAGE},
        OptionCase{"an_option_shown_safely",
                   {"-\x1b[2J"},
                   5,
                   "",
                   false,
                   "zurpa-probe: unknown option -?[2J\n" + USAGE},
        // Help on Windows and DOS only: here a name like any other.
        OptionCase{"slash_question_mark_is_a_name", {"/?"}, 4, "/?: cannot read\n", false, ""},
        OptionCase{"help", {"--help"}, 0, USAGE, true, ""},
        OptionCase{"help_after_a_file", {"noise.raw", "--help"}, 0, USAGE, true, ""},
        OptionCase{"version", {"--version"}, 0, "zurpa-probe " ZURPA_VERSION "\n", false, ""},
        OptionCase{"end_of_options",
                   {"--", "--help"},
                   3,
                   "--help: cannot tell (noise or no 8-bit PCM)\n",
                   false,
                   ""},
        OptionCase{"options_before_the_end",
                   {"noise.raw", "--", "--"},
                   4,
                   "noise.raw: cannot tell (noise or no 8-bit PCM)\n--: cannot read\n",
                   false,
                   ""},
        OptionCase{
            "a_dash_is_a_name", {"-"}, 3, "-: cannot tell (noise or no 8-bit PCM)\n", false, ""}),
    case_label);

struct RefusalCase {
    const char* label;
    std::string name;
    std::function<void(const fs::path&)> make;
    std::string out;
    int status;
};

class ProbeRefusals : public testing::TestWithParam<RefusalCase> {};

// Only what is not a regular file, or one of the kernel's, is refused; a
// FIFO must not hold the probe up.
TEST_P(ProbeRefusals, ReadsOnlyRegularFiles)
{
    TempDir dir;
    if (GetParam().make)
        GetParam().make(dir.path);
    const ToolRun run = run_probe({GetParam().name}, dir.path);
    EXPECT_EQ(run.out, GetParam().out);
    EXPECT_EQ(run.status, GetParam().status);
}

void make_read_only(const fs::path& dir)
{
    write_file(dir / "ro.raw", noise_sample(100000));
    fs::permissions(dir / "ro.raw",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

void make_link(const fs::path& dir)
{
    write_file(dir / "target.raw", noise_sample(100000));
    fs::create_symlink("target.raw", dir / "link.raw");
}

INSTANTIATE_TEST_SUITE_P(
    Files, ProbeRefusals,
    testing::Values(
        RefusalCase{"missing", "missing.raw", {}, "missing.raw: cannot read\n", 4},
        RefusalCase{"directory", ".", {}, ".: cannot read\n", 4},
        RefusalCase{"null_device", "/dev/null", {}, "/dev/null: cannot read\n", 4},
        RefusalCase{"proc_file", "/proc/self/status", {}, "/proc/self/status: cannot read\n", 4},
        RefusalCase{"fifo", "pipe.raw", make_fifo, "pipe.raw: cannot read\n", 4},
        RefusalCase{"read_only_file", "ro.raw", make_read_only,
                    "ro.raw: cannot tell (noise or no 8-bit PCM)\n", 3},
        RefusalCase{"link_to_a_file", "link.raw", make_link,
                    "link.raw: cannot tell (noise or no 8-bit PCM)\n", 3}),
    case_label);

// A file that another process holds open and locked, as a zurpa run does
// when it has no lease, is read like any other.
TEST(ProbeHeld, ALockedFileIsRead)
{
    TempDir dir;
    const fs::path file = dir.path / "locked.raw";
    write_file(file, noise_sample(100000));
    const int holder = open(file.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    const ToolRun run = run_probe({"locked.raw"}, dir.path);
    close(holder);
    EXPECT_EQ(run.out, "locked.raw: cannot tell (noise or no 8-bit PCM)\n");
    EXPECT_EQ(run.status, 3);
}

// A probe started with its standard output in a file.
struct RunningProbe {
    pid_t pid = -1;
    fs::path out;
};

RunningProbe start_probe(const std::vector<std::string>& args, const fs::path& cwd,
                         const fs::path& out)
{
    std::vector<std::string> words{probe_path().string()};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0 || chdir(cwd.c_str()) != 0)
            child_fail("probe setup");
        close(fd);
        execv(argv[0], argv.data());
        child_fail("execv");
    }
    return {pid, out};
}

// Waits until the process is blocked in an open: waiting for a lease to
// be broken, as the kernel names the wait, or, where it does not, in the
// open call of the test's own system call table.
bool blocked_opening(pid_t pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    const std::string opening = std::to_string(SYS_openat) + " ";
    for (int tries = 0; tries < 2000; ++tries) {
        std::ifstream wchan(proc + "/wchan");
        std::ifstream call(proc + "/syscall");
        std::string waits;
        std::string line;
        if ((std::getline(wchan, waits) && waits.find("break_lease") != std::string::npos) ||
            (std::getline(call, line) && line.rfind(opening, 0) == 0))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A zurpa run holds a lease on its file: the probe's open starts the
// lease's break and waits for the run to let go, then reads the file as the
// run left it, wholly converted, not part-way. The run, stopped meanwhile,
// ends as it would have. The kernel ends a lease that is not let go after
// its lease-break-time (45 s unless set lower; 1 s on some machines): the
// run, continued as soon as the probe waits, ends well within that. (The
// answer needs the detector's decision.)
TEST(ProbeHeld, AFileARunHoldsIsReadOnceTheRunLetsGo)
{
    TempDir dir;
    const std::string sample = sound_sample(32 << 20);
    const fs::path file = dir.path / "held.raw";

    RunningProbe probe;
    bool waited = false;
    const auto meanwhile = [&] {
        probe = start_probe({"held.raw"}, dir.path, dir.path / "probe.out");
        waited = blocked_opening(probe.pid);
    };
    ToolRun run;
    ASSERT_TRUE(run_holding(file, sample, meanwhile, run))
        << "the run ended before it could be stopped";
    int probe_status = 0;
    ASSERT_EQ(waitpid(probe.pid, &probe_status, 0), probe.pid);

    EXPECT_TRUE(waited) << "the probe did not wait in its open";
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "HELD.RAW      Reading... Converting... Writing... Done!");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
    ASSERT_TRUE(WIFEXITED(probe_status));
    EXPECT_EQ(WEXITSTATUS(probe_status), 1);
    EXPECT_EQ(read_file(probe.out), "held.raw: unsigned\n");
}

// Reading leaves the file as it was, to its change time: the probe opens
// nothing for writing and writes only to its standard output.
TEST(ProbeReadsOnly, NoByteNorTimeChanges)
{
    TempDir dir;
    const fs::path file = dir.path / "sample.raw";
    const std::string sample = sound_sample(300000);
    write_file(file, sample);
    const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old_times, 0), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    const ToolRun run = run_probe({"sample.raw", "sample.raw"}, dir.path);

    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(run.out.substr(0, 12), "sample.raw: ");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), sample);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

TEST(ProbeReadsOnly, NoOpenForWritingAndNoWriteButTheLines)
{
    const fs::path strace = find_strace();
    if (strace.empty()) {
        ASSERT_FALSE(under_ci()) << "strace is missing";
        GTEST_SKIP() << "strace is missing (apt-get install strace)";
    }
    TempDir dir;
    write_file(dir.path / "sample.raw", sound_sample(300000));
    const fs::path log = dir.path / "trace.log";
    // Every call that could open for writing, write, or change a file.
    const std::string calls = "trace=open,openat,openat2,creat,truncate,ftruncate,fallocate,"
                              "write,writev,pwrite64,pwritev,pwritev2,sendfile,copy_file_range,"
                              "splice,rename,renameat,renameat2,unlink,unlinkat";
    RunOptions options;
    options.binary = strace;
    // LeakSanitizer (the sanitize build) cannot work under a tracer and
    // would say so on the error stream.
    options.in_child = [] {
        if (setenv("ASAN_OPTIONS", "detect_leaks=0", 1) != 0)
            child_fail("setenv");
    };
    const ToolRun run = run_zurpa({"-f", "-qq", "-o", log.string(), "-e", calls,
                                   probe_path().string(), "sample.raw", "sample.raw"},
                                  dir.path, options);
    ASSERT_TRUE(run.status >= 0 && run.status < 4) << run.status << " " << run.err;
    EXPECT_EQ(run.out.substr(0, 12), "sample.raw: ");

    std::ifstream trace(log);
    std::string line;
    int opens = 0;
    const std::regex pid_prefix("^[0-9]+ +");
    while (std::getline(trace, line)) {
        line = std::regex_replace(line, pid_prefix, "");
        if (line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0)
            continue;
        if (line.find("sample.raw") != std::string::npos)
            ++opens;
        const bool to_stdout = line.rfind("write(1,", 0) == 0 || line.rfind("writev(1,", 0) == 0;
        const bool opening = line.rfind("open", 0) == 0;
        EXPECT_TRUE(to_stdout || opening) << line;
        EXPECT_EQ(line.find("O_WRONLY"), std::string::npos) << line;
        EXPECT_EQ(line.find("O_RDWR"), std::string::npos) << line;
        EXPECT_EQ(line.find("O_CREAT"), std::string::npos) << line;
        EXPECT_EQ(line.find("O_TRUNC"), std::string::npos) << line;
    }
    EXPECT_GE(opens, 2) << "the trace shows no open of the file";
}

// A file cut off part-way, whose span the detector finds in a second pass,
// is read once: the read calls on it return its length, besides the
// header step's reads of its two ends.
TEST(ProbeReadsOnly, APartWayFileIsReadOnce)
{
    const fs::path strace = find_strace();
    if (strace.empty()) {
        ASSERT_FALSE(under_ci()) << "strace is missing";
        GTEST_SKIP() << "strace is missing (apt-get install strace)";
    }
    TempDir dir;
    const std::size_t size = BLOCK * 6;
    std::string sample = sound_sample(size);
    for (std::size_t i = 0; i < BLOCK * 2; ++i)
        sample[i] = static_cast<char>(static_cast<unsigned char>(sample[i]) ^ 0x80U);
    write_file(dir.path / "cut.raw", sample);
    const fs::path log = dir.path / "trace.log";
    RunOptions options;
    options.binary = strace;
    options.in_child = [] {
        if (setenv("ASAN_OPTIONS", "detect_leaks=0", 1) != 0)
            child_fail("setenv");
    };
    const ToolRun run = run_zurpa({"-qq", "-o", log.string(), "-e", "trace=openat,read", "-e",
                                   "read=none", "-s", "0", probe_path().string(), "cut.raw"},
                                  dir.path, options);
    ASSERT_EQ(run.status, 2) << run.out << run.err;
    ASSERT_EQ(run.out.rfind("cut.raw: unsigned to byte ", 0), 0U) << run.out;

    // The descriptors the file was opened on (by name, then again through
    // /proc/self/fd), then every read on the last.
    std::ifstream trace(log);
    std::string line;
    std::string fd;
    unsigned long long bytes = 0;
    const std::regex opened(R"re(^openat\(.*"(cut\.raw|/proc/self/fd/[0-9]+)".* = ([0-9]+)$)re");
    const std::regex read_on(R"(^read\(([0-9]+),.* = ([0-9]+)$)");
    std::smatch m;
    while (std::getline(trace, line)) {
        if (std::regex_match(line, m, opened))
            fd = m[2];
        else if (!fd.empty() && std::regex_match(line, m, read_on) && m[1] == fd)
            bytes += std::stoull(m[2]);
    }
    ASSERT_FALSE(fd.empty()) << "the trace shows no open of the file";
    EXPECT_LE(bytes, size + HEADER_HEAD_BYTES + HEADER_TAIL_BYTES);
    EXPECT_GE(bytes, size);
}

// The probe shows each name as given, with zurpa's safety: controls, and in
// UTF-8 bytes that are no UTF-8, as '?'. zurpa shows the same name in
// capitals: the text before its phases, without its padding, is the
// probe's with its ASCII letters in capitals.
TEST(ProbeNames, ShownAsGivenWithZurpasSafety)
{
    struct Name {
        std::string name;
        std::string utf8; // as the probe shows it in C.UTF-8
        std::string c;    // and in C
    };
    const std::vector<Name> names = {
        {"lower.raw", "lower.raw", "lower.raw"},
        {"MiXeD.Raw", "MiXeD.Raw", "MiXeD.Raw"},
        {"a longer name of a sample.raw", "a longer name of a sample.raw",
         "a longer name of a sample.raw"},
        {"esc\x1b[2J.raw", "esc?[2J.raw", "esc?[2J.raw"},
        {"c1\xc2\x9b.raw", "c1?.raw", "c1\xc2?.raw"},
        {"bad\xff.raw", "bad?.raw", "bad\xff.raw"},
        {"caf\xc3\xa9.raw", "caf\xc3\xa9.raw", "caf\xc3\xa9.raw"},
        {"tab\there.raw", "tab?here.raw", "tab?here.raw"},
        // A right-to-left override, which would show this as "war.kick".
        {std::string{'\xe2', '\x80', '\xae'} + "kcik.raw", "?kcik.raw", "\xe2?\xaekcik.raw"}};
    for (const char* locale : {"C.UTF-8", "C"}) {
        for (const Name& name : names) {
            TempDir dir;
            write_file(dir.path / name.name, noise_sample(1000));
            const auto in_locale = [locale] {
                if (setenv("LC_ALL", locale, 1) != 0)
                    child_fail("setenv");
            };
            RunOptions zurpa_options;
            zurpa_options.in_child = in_locale;
            const ToolRun zurpa = run_zurpa({name.name}, dir.path, zurpa_options);
            const ToolRun probe = run_probe({name.name}, dir.path, in_locale);
            const std::string& shown = std::string(locale) == "C" ? name.c : name.utf8;
            EXPECT_EQ(probe.out, shown + ": cannot tell (too short)\n")
                << locale << ", " << name.name;
            const std::size_t phases = zurpa.out.find(" Reading... ");
            ASSERT_NE(phases, std::string::npos) << zurpa.out;
            std::string zurpa_shown = zurpa.out.substr(0, phases);
            while (zurpa_shown.size() > 1 && zurpa_shown.back() == ' ')
                zurpa_shown.pop_back();
            std::string capitals = shown;
            for (char& c : capitals) {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            }
            EXPECT_EQ(zurpa_shown, capitals) << locale << ", " << name.name;
        }
    }
}

// The probe with its error stream on a terminal of its own (a pty) when
// terminal is set, and each of its reads held 0.1 s by strace: its lines,
// and every byte the terminal got.
struct TerminalRun {
    ToolRun run;
    std::string terminal;
};

TerminalRun run_probe_on(const std::vector<std::string>& args, const fs::path& cwd, bool terminal)
{
    int master = -1;
    int slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    RunOptions options;
    options.binary = find_strace();
    std::vector<std::string> words = {"-f",
                                      "-qq",
                                      "-o",
                                      "/dev/null",
                                      "-e",
                                      "trace=read",
                                      "-e",
                                      "inject=read:delay_exit=100000",
                                      probe_path().string()};
    words.insert(words.end(), args.begin(), args.end());
    options.in_child = [terminal, slave] {
        // LeakSanitizer (the sanitize build) cannot work under a tracer.
        if (setenv("ASAN_OPTIONS", "detect_leaks=0", 1) != 0 ||
            (terminal && dup2(slave, STDERR_FILENO) < 0))
            child_fail("terminal setup");
    };
    TerminalRun result;
    result.run = run_zurpa(words, cwd, options);
    close(slave);
    char bytes[4096];
    pollfd ready{master, POLLIN, 0};
    while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
        const ssize_t got = read(master, bytes, sizeof bytes);
        if (got <= 0)
            break;
        result.terminal.append(bytes, static_cast<std::size_t>(got));
    }
    close(master);
    return result;
}

// A file that takes long shows its progress on a terminal's error stream,
// erased before the line, which goes to standard output alone; nothing
// where the error stream is no terminal. The progress itself (the second's
// wait, the shares, the passes, a long name) is tested in process with a
// clock of the test's own (src/probe/probe_test.cc); what only the program can
// show is where it goes, and a file takes a second here only when strace
// slows its reads.
TEST(ProbeProgress, OnATerminalOnly)
{
    if (find_strace().empty()) {
        ASSERT_FALSE(under_ci()) << "strace is missing";
        GTEST_SKIP() << "strace is missing (apt-get install strace)";
    }
    TempDir dir;
    write_file(dir.path / "long.raw", sound_sample(1 << 20));

    // The line and status are the file's, whatever the detector makes of it.
    const ToolRun plain = run_probe({"long.raw"}, dir.path);
    const TerminalRun shown = run_probe_on({"long.raw"}, dir.path, true);
    EXPECT_EQ(shown.run.out, plain.out);
    EXPECT_EQ(shown.run.status, plain.status);
    // Each write starts at the line's start with the file's name; the last
    // blanks it and goes back.
    const std::regex progress("(\rlong\\.raw: (pass [0-9]+, )?[0-9]{1,3}% *)+\r +\r");
    EXPECT_TRUE(std::regex_match(shown.terminal, progress)) << shown.terminal;

    const TerminalRun piped = run_probe_on({"long.raw"}, dir.path, false);
    EXPECT_EQ(piped.run.out, plain.out);
    EXPECT_EQ(piped.run.err, "");
    EXPECT_EQ(piped.terminal, "");
}

} // namespace
