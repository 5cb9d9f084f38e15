// The built zurpa on real files: console bytes, exit status, file bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "run_tool.h"
#include "sample_data.h"

namespace fs = std::filesystem;

namespace {

// Names each parameterised case after its label.
const auto case_label = [](const auto& p) { return std::string(p.param.label); };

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
        EXPECT_EQ(read_file(dir.path / name), sample) << name;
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
    EXPECT_EQ(read_file(dir.path / "-h"), unsigned_form(sample));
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
    fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::group_read |
                                  fs::perms::others_exec | fs::perms::others_read);
    const std::string sample = signed_sample(1000);
    write_file(dir.path / "locked.raw", sample);
    fs::permissions(dir.path / "locked.raw",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const ToolRun run = run_zurpa({"locked.raw"}, dir.path, /*as_nobody=*/true);
    if (run.status == 127)
        GTEST_SKIP() << "cannot run the tool as an unprivileged user: " << run.err;

    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "File not found!\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir.path / "locked.raw"), sample);
}

struct NameCase {
    const char* label;
    std::string arg;   // as typed, and the file's name on disk
    std::string shown; // the start of the console line, up to " Reading... "
};

class DisplayName : public testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, ShowsUpperCasedPaddedNameAndKeepsTheFileName)
{
    TempDir dir;
    fs::create_directories(dir.path / "samples" / "drums");
    const std::string sample = signed_sample(5000);
    write_file(dir.path / GetParam().arg, sample);

    const ToolRun run = run_zurpa({GetParam().arg}, dir.path);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, GetParam().shown + PHASES);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(read_file(dir.path / GetParam().arg), unsigned_form(sample));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DisplayName,
    testing::Values(NameCase{"lower_case", "snare.raw", "SNARE.RAW    "},
                    NameCase{"eight_characters", "kick.raw", "KICK.RAW     "},
                    NameCase{"mixed_with_digits", "Bass-2_z.S8", "BASS-2_Z.S8  "},
                    NameCase{"twelve_characters", "abcdefgh.raw", "ABCDEFGH.RAW "},
                    NameCase{"thirteen_characters", "abcdefghi.raw", "ABCDEFGHI.RAW"},
                    NameCase{"path_longer_than_the_field", "samples/drums/hihat.raw",
                             "SAMPLES/DRUMS/HIHAT.RAW"},
                    NameCase{"bytes_above_127_unchanged", "caf\xc3\xa9.raw",
                             "CAF\xc3\xa9.RAW    "}),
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
    EXPECT_TRUE(converted == unsigned_form(sample)) << "converted bytes differ";

    const ToolRun second = run_zurpa({"sample.raw"}, dir.path);
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(read_file(file) == sample) << "second run did not restore the file";
}

// Around the 65,535-byte block edge, and a few megabytes.
INSTANTIATE_TEST_SUITE_P(AroundTheBlockEdge, Sizes,
                         testing::Values(0, 1, 65534, 65535, 65536, 131070, 131071, 131072,
                                         3'000'001),
                         [](const auto& p) { return "bytes_" + std::to_string(p.param); });

TEST(Failure, WriteThatFailsIsReported)
{
    if (access("/dev/full", R_OK | W_OK) != 0)
        GTEST_SKIP() << "/dev/full is not here";
    TempDir dir;
    const ToolRun run = run_zurpa({"/dev/full"}, dir.path);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "/DEV/FULL     Reading... Converting... Writing... Write error!\n");
    EXPECT_EQ(run.err, "");
}

} // namespace
