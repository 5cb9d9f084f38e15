// "Done!" only once the system has confirmed the bytes on the disk, and a
// failed confirmation leaves the file as the failure line says. The
// confirmations are failed on purpose by strace's fault injection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_tool.h"
#include "sample_data.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t BLOCK = 65535;
// Blocks written back between two confirmations.
constexpr std::size_t WINDOW = 1024 * BLOCK;

const char* const STRACE = "/usr/bin/strace";

struct ConfirmCase {
    const char* label;
    std::size_t size;
    std::string inject; // strace's injection into the run's fdatasync calls
    std::size_t converted;
    bool put_back; // whether the file's copy could be put back and confirmed
};

class FailedConfirmation : public testing::TestWithParam<ConfirmCase> {};

TEST_P(FailedConfirmation, CountsOnlyConfirmedBytesAndNeverSaysDone)
{
    if (access(STRACE, X_OK) != 0)
        GTEST_SKIP() << "strace not installed";
    const ConfirmCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path / "disk.raw";
    const std::string sample = signed_sample(c.size);
    write_file(file, sample);

    const ToolRun run = run_zurpa({"-qqq", "-o", "/dev/null", "-e", "trace=fdatasync", "-e",
                                   "inject=fdatasync:" + c.inject, "-P", file.string(),
                                   tool_path().string(), "disk.raw"},
                                  dir.path, {STRACE, {}});

    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "DISK.RAW      Reading... Converting... Writing... Write error! " +
                           std::to_string(c.converted) + " bytes converted.\n");
    const std::string after = read_file(file);
    ASSERT_EQ(after.size(), sample.size());
    // With every confirmation failing, the disk has failed as far as the
    // run can tell: past N the bytes may be anything (here, where only the
    // answer failed, they are old all the same).
    if (c.put_back) {
        EXPECT_TRUE(after == unsigned_form(sample, c.converted))
            << "expected exactly the first " << c.converted << " bytes converted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Injected, FailedConfirmation,
    testing::Values(
        ConfirmCase{"io_error_at_the_end", 300000, "error=EIO:when=1", 0, true},
        ConfirmCase{"disk_full_at_the_end", 300000, "error=ENOSPC:when=1", 0, true},
        ConfirmCase{"one_block", 1000, "error=EIO:when=1", 0, true},
        ConfirmCase{"put_back_fails_too", 300000, "error=EIO:when=1+", 0, false},
        ConfirmCase{"second_window", WINDOW + 3 * BLOCK + 17, "error=ENOSPC:when=2", WINDOW,
                    true},
        ConfirmCase{"second_window_put_back_fails_too", WINDOW + 3 * BLOCK + 17,
                    "error=EIO:when=2+", WINDOW, false}),
    [](const auto& p) { return std::string(p.param.label); });

// The run's confirmations: one for each full window and one at the end,
// after the last write, before "Done!".
TEST(Confirmation, EachWindowAndTheEndAreConfirmed)
{
    if (access(STRACE, X_OK) != 0)
        GTEST_SKIP() << "strace not installed";
    TempDir dir;
    const fs::path file = dir.path / "ok.raw";
    const std::string sample = signed_sample(WINDOW + 5);
    write_file(file, sample);

    const ToolRun run = run_zurpa({"-qqq", "-s", "0", "-e", "trace=write,fdatasync", "-P", file.string(), tool_path().string(),
                                   "ok.raw"},
                                  dir.path, {STRACE, {}});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "OK.RAW        Reading... Converting... Writing... Done!");
    EXPECT_TRUE(read_file(file) == unsigned_form(sample));
    std::vector<std::string> calls;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        calls.push_back(line.substr(0, line.find('(')));
    std::vector<std::string> expected(1024, "write");
    expected.emplace_back("fdatasync");
    expected.emplace_back("write");
    expected.emplace_back("fdatasync");
    EXPECT_EQ(calls, expected) << run.err.substr(0, 2000);
}

} // namespace
