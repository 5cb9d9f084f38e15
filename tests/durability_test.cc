// "Done!" only once the system has confirmed the bytes on the disk, and a
// failed confirmation leaves the file as the failure line says. The
// confirmations are failed on purpose by strace's fault injection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run_tool.h"
#include "same_bytes.h"
#include "sample_data.h"
#include "shared/write_units.h"

namespace fs = std::filesystem;

namespace {

// Blocks written back between two confirmations.
constexpr std::size_t WINDOW = 1024 * BLOCK;

// The run starts the write-back of every 16 blocks it wrote; this one
// starts it twice, then writes 9 blocks more.
constexpr std::size_t WRITE_BACK_RUN = 40 * BLOCK + 5;

const fs::path STRACE = find_strace();

struct ConfirmCase {
    const char* label;
    std::size_t size;
    std::string inject; // strace's injection into the run's fdatasync calls
    std::size_t converted;
    bool put_back; // whether the file's copy could be put back and confirmed
    // A read or write of the file that failed first, or the start of the
    // write-back failed or skipped, by a second injection.
    std::string first_failure = {};
    const char* line = "Write";
};

class FailedConfirmation : public testing::TestWithParam<ConfirmCase> {};

TEST_P(FailedConfirmation, CountsOnlyConfirmedBytesAndNeverSaysDone)
{
    if (STRACE.empty())
        GTEST_SKIP() << "strace not installed";
    const ConfirmCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path / "disk.raw";
    const std::string sample = signed_sample(c.size);
    write_file(file, sample);

    // strace injects only into the calls it traces.
    std::vector<std::string> args{"-qqq",
                                  "-E",
                                  LEAKS_UNCHECKED,
                                  "-o",
                                  "/dev/null",
                                  "-e",
                                  "trace=fdatasync,read,write,sync_file_range",
                                  "-e",
                                  "inject=fdatasync:" + c.inject};
    if (!c.first_failure.empty())
        args.insert(args.end(), {"-e", "inject=" + c.first_failure});
    args.insert(args.end(), {"-P", file.string(), tool_path().string(), "disk.raw"});
    const ToolRun run = run_zurpa(args, dir.path, {STRACE, {}});

    // A put-back that failed too has the disk's own status and line.
    EXPECT_EQ(run.status, c.put_back ? 4 : 6);
    EXPECT_EQ(run.out,
              "DISK.RAW      Reading... Converting... Writing... " + std::string(c.line) +
                  " error! " + std::to_string(c.converted) + " bytes converted.\n" +
                  (c.put_back ? "" : "The disk failed: restore the file from its copy.\n"));
    const std::string after = read_file(file);
    ASSERT_EQ(after.size(), sample.size());
    // With every confirmation failing, the disk has failed as far as the
    // run can tell: past N the bytes may be anything (here, where only the
    // answer failed, they are old all the same).
    if (c.put_back) {
        EXPECT_PRED_FORMAT2(same_bytes, after, unsigned_form(sample, c.converted))
            << "expected exactly the first " << c.converted << " bytes converted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Injected, FailedConfirmation,
    testing::Values(ConfirmCase{"io_error_at_the_end", 300000, "error=EIO:when=1", 0, true},
                    ConfirmCase{"disk_full_at_the_end", 300000, "error=ENOSPC:when=1", 0, true},
                    ConfirmCase{"one_block", 1000, "error=EIO:when=1", 0, true},
                    ConfirmCase{"put_back_fails_too", 300000, "error=EIO:when=1+", 0, false},
                    ConfirmCase{"second_window", WINDOW + 3 * BLOCK + 17, "error=ENOSPC:when=2",
                                WINDOW, true},
                    ConfirmCase{"second_window_put_back_fails_too", WINDOW + 3 * BLOCK + 17,
                                "error=EIO:when=2+", WINDOW, false},
                    // The put-back's own reads and writes: 200,000 bytes are
                    // four reads and four writes, then four of each again.
                    ConfirmCase{"put_back_read_fails", 200000, "error=EIO:when=1", 0, false,
                                "read:error=EIO:when=6"},
                    ConfirmCase{"put_back_write_fails", 200000, "error=EIO:when=1", 0, false,
                                "write:error=EIO:when=7"},
                    ConfirmCase{"second_window_put_back_write_fails", WINDOW + 3 * BLOCK + 17,
                                "error=EIO:when=2", WINDOW, false, "write:error=ENOSPC:when=1030"},
                    // The failed read or write leaves the stream marked; the
                    // put-back must not take that for a failure of its own.
                    ConfirmCase{"after_a_failed_read", 200000, "error=EIO:when=1", 0, true,
                                "read:error=EIO:when=2", "Read"},
                    ConfirmCase{"after_a_failed_write", 200000, "error=EIO:when=1", 0, true,
                                "write:error=ENOSPC:when=2"},
                    // Only the confirmation counts: a start of the write-back
                    // that said it started, and did nothing, or that failed.
                    ConfirmCase{"write_back_start_skipped", WRITE_BACK_RUN, "error=EIO:when=1", 0,
                                true, "sync_file_range:retval=0:when=1+"},
                    ConfirmCase{"write_back_start_failed", WRITE_BACK_RUN, "error=EIO:when=1", 0,
                                true, "sync_file_range:error=EIO:when=1+"},
                    ConfirmCase{"window_write_back_start_skipped", WINDOW + 3 * BLOCK + 17,
                                "error=EIO:when=1", 0, true, "sync_file_range:retval=0:when=1+"}),
    [](const auto& p) { return std::string(p.param.label); });

struct ShortReadCase {
    const char* label;
    std::size_t size;
    int when;              // the read that gives nothing, as at the end of a file
    std::size_t converted; // the blocks read before it
};

class ShortRead : public testing::TestWithParam<ShortReadCase> {};

// A read that gives nothing before the length known at the open (what a
// file cut where the lease cannot see it gives) ends the run with what was
// written before it, confirmed, never "Done!".
TEST_P(ShortRead, BeforeTheEndIsAReadError)
{
    if (STRACE.empty())
        GTEST_SKIP() << "strace not installed";
    const ShortReadCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path / "short.raw";
    const std::string sample = signed_sample(c.size);
    write_file(file, sample);

    const ToolRun run =
        run_zurpa({"-qqq", "-E", LEAKS_UNCHECKED, "-o", "/dev/null", "-e", "trace=read", "-e",
                   "inject=read:retval=0:when=" + std::to_string(c.when), "-P", file.string(),
                   tool_path().string(), "short.raw"},
                  dir.path, {STRACE, {}});

    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "SHORT.RAW     Reading... Converting... Writing... Read error! " +
                           std::to_string(c.converted) + " bytes converted.\n");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample, c.converted))
        << "expected exactly the first " << c.converted << " bytes converted";
}

INSTANTIATE_TEST_SUITE_P(Injected, ShortRead,
                         testing::Values(ShortReadCase{"first_read", 200000, 1, 0},
                                         ShortReadCase{"second_read", 200000, 2, BLOCK},
                                         ShortReadCase{"last_read", 200000, 4, 3 * BLOCK},
                                         ShortReadCase{"second_window", WINDOW + 17, 1025, WINDOW}),
                         [](const auto& p) { return std::string(p.param.label); });

struct TraceCase {
    const char* label;
    std::size_t size;
    std::string inject;             // into the run's fdatasync calls, or none
    std::vector<std::string> calls; // the run's writes to the file and its confirmations
    std::string outcome;            // what follows "Writing... "
    const char* trace = "trace=write,fdatasync";
};

std::vector<std::string> calls(std::initializer_list<std::pair<const char*, std::size_t>> runs)
{
    std::vector<std::string> all;
    for (const auto& [call, times] : runs)
        all.insert(all.end(), times, call);
    return all;
}

class ConfirmationCalls : public testing::TestWithParam<TraceCase> {};

// A confirmation for each full window and one at the end, after the last
// write and before "Done!"; after a failed one, the window written back in
// its old form and that confirmed.
TEST_P(ConfirmationCalls, FollowTheWrites)
{
    if (STRACE.empty())
        GTEST_SKIP() << "strace not installed";
    const TraceCase& c = GetParam();
    TempDir dir;
    const fs::path file = dir.path / "ok.raw";
    write_file(file, signed_sample(c.size));
    std::vector<std::string> args{"-qqq", "-E", LEAKS_UNCHECKED, "-s", "0", "-e", c.trace};
    if (!c.inject.empty())
        args.insert(args.end(), {"-e", "inject=fdatasync:" + c.inject});
    args.insert(args.end(), {"-P", file.string(), tool_path().string(), "ok.raw"});

    const ToolRun run = run_zurpa(args, dir.path, {STRACE, {}});

    EXPECT_EQ(run.out, "OK.RAW        Reading... Converting... Writing... " + c.outcome);
    std::vector<std::string> seen;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        seen.push_back(line.substr(0, line.find('(')));
    EXPECT_EQ(seen, c.calls) << run.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    Traced, ConfirmationCalls,
    testing::Values(
        TraceCase{"two_windows", WINDOW + 5, "",
                  calls({{"write", 1024}, {"fdatasync", 1}, {"write", 1}, {"fdatasync", 1}}),
                  "Done!"},
        TraceCase{"failed_then_put_back", 3 * BLOCK + 5, "error=EIO:when=1",
                  calls({{"write", 4}, {"fdatasync", 1}, {"write", 4}, {"fdatasync", 1}}),
                  "Write error! 0 bytes converted.\n"},
        // The write-back of every 16 blocks started, then the confirmation.
        TraceCase{"write_back_started", WRITE_BACK_RUN, "",
                  calls({{"write", 16},
                         {"sync_file_range", 1},
                         {"write", 16},
                         {"sync_file_range", 1},
                         {"write", 9},
                         {"fdatasync", 1}}),
                  "Done!", "trace=write,sync_file_range,fdatasync"}),
    [](const auto& p) { return std::string(p.param.label); });

// The start of the write-back is a hint: where it fails, the run goes on
// and the confirmation alone says whether the file is on the disk.
class FailedWriteBackStart : public testing::TestWithParam<std::string> {};

TEST_P(FailedWriteBackStart, LeavesTheConfirmationToSay)
{
    if (STRACE.empty())
        GTEST_SKIP() << "strace not installed";
    TempDir dir;
    const fs::path file = dir.path / "hint.raw";
    const std::string sample = signed_sample(WRITE_BACK_RUN);
    write_file(file, sample);

    const ToolRun run =
        run_zurpa({"-qqq", "-E", LEAKS_UNCHECKED, "-e", "trace=sync_file_range,fdatasync", "-e",
                   "inject=sync_file_range:error=" + GetParam(), "-P", file.string(),
                   tool_path().string(), "hint.raw"},
                  dir.path, {STRACE, {}});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "HINT.RAW      Reading... Converting... Writing... Done!");
    EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
    EXPECT_NE(run.err.find("fdatasync("), std::string::npos) << "never confirmed";
}

INSTANTIATE_TEST_SUITE_P(Injected, FailedWriteBackStart,
                         testing::Values("EIO", "ENOSPC", "EINVAL"));

// Each start covers the blocks written since the last one, no more and no
// less: bytes 0 to 16 blocks, then the next 16.
TEST(WriteBackStart, CoversTheBlocksWritten)
{
    if (STRACE.empty())
        GTEST_SKIP() << "strace not installed";
    TempDir dir;
    const fs::path file = dir.path / "range.raw";
    write_file(file, signed_sample(WRITE_BACK_RUN));

    const ToolRun run = run_zurpa({"-qqq", "-E", LEAKS_UNCHECKED, "-e", "trace=sync_file_range",
                                   "-P", file.string(), tool_path().string(), "range.raw"},
                                  dir.path, {STRACE, {}});

    ASSERT_EQ(run.status, 0);
    std::vector<std::string> ranges;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
        ranges.push_back(line.substr(line.find(", ") + 2));
    const std::string span = std::to_string(16 * BLOCK);
    EXPECT_EQ(ranges, (std::vector<std::string>{
                          "0, " + span + ", SYNC_FILE_RANGE_WRITE) = 0",
                          span + ", " + span + ", SYNC_FILE_RANGE_WRITE) = 0",
                      }))
        << run.err;
}

} // namespace
