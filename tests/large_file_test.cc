// The long runs: a file a little over 4 GiB, made sparse, converted by the
// built zurpa (positions past 2 GiB and 4 GiB must still land on the right
// bytes; needs about 4.1 GiB of free disk, since every byte gets written),
// and signals sent at many moments of a run of several hundred MiB.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"
#include "same_bytes.h"
#include "sample_data.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
constexpr std::uint64_t SIZE = 4 * GIB + 200'017;
constexpr std::uint64_t WINDOW = 32;

// Windows of marked bytes, each centred on an offset that matters; the rest
// of the file is a hole that reads as zeros.
const std::vector<std::uint64_t> MARKS = {
    WINDOW / 2,
    2 * GIB,
    4 * GIB,
    SIZE - WINDOW / 2,
};

std::string marker(std::uint64_t centre)
{
    std::string bytes(WINDOW, '\0');
    for (std::uint64_t i = 0; i < WINDOW; ++i)
        bytes[i] = static_cast<char>((centre >> 20) + i * 37 + 1);
    return bytes;
}

std::string read_at(const fs::path& file, std::uint64_t offset, std::uint64_t size)
{
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    EXPECT_TRUE(in) << "cannot read " << size << " bytes at " << offset;
    return bytes;
}

TEST(LargeFile, ConvertsPast2And4GiB)
{
    const char* where = std::getenv("ZURPA_LARGE_DIR");
    TempDir scratch;
    const fs::path dir = where != nullptr ? fs::path(where) : scratch.path;
    if (fs::space(dir).available < SIZE + 256 * (std::uint64_t{1} << 20))
        GTEST_SKIP() << "needs about 4.1 GiB free in " << dir;

    const fs::path file = dir / "zurpa-large-sample.raw";
    struct Remove {
        fs::path path;
        ~Remove()
        {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } remove{file};
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out);
    }
    fs::resize_file(file, SIZE);
    {
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        for (const std::uint64_t centre : MARKS) {
            out.seekp(static_cast<std::streamoff>(centre - WINDOW / 2));
            const std::string bytes = marker(centre);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_TRUE(out);
    }

    const ToolRun run = run_zurpa({file.string()}, dir);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(fs::file_size(file), SIZE);
    for (const std::uint64_t centre : MARKS)
        EXPECT_PRED_FORMAT2(same_bytes, read_at(file, centre - WINDOW / 2, WINDOW),
                            unsigned_form(marker(centre)))
            << "around offset " << centre;
    // Zeros from the hole, between the marks, now read as silence: 0x80.
    for (const std::uint64_t offset : {GIB, 3 * GIB, 4 * GIB + 100'000})
        EXPECT_EQ(read_at(file, offset, WINDOW), std::string(WINDOW, '\x80'))
            << "at offset " << offset;
}

// Whenever a signal lands after the open, the file comes out wholly
// converted, never mixed, and a run that was still going ends by the signal.
TEST(LargeInterrupt, EverySignalAtEveryMomentLeavesTheFileWhole)
{
    TempDir dir;
    const fs::path file = dir.path / "long.raw";
    const std::string original = signed_sample(std::size_t{384} << 20);
    const std::string converted = unsigned_form(original);
    write_file(file, original);
    bool is_converted = false;

    int mid_run = 0;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (const int delay_ms : {0, 5, 20, 50, 100, 200}) {
            const RunningTool tool = start_zurpa({"long.raw"}, dir.path);
            const std::string shown = read_until(tool, "Reading... ");
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            ToolRun ended;
            if (stop_while_running(tool, ended)) {
                ++mid_run;
                ASSERT_EQ(kill(tool.pid, sig), 0);
                ASSERT_EQ(kill(tool.pid, SIGCONT), 0);
                const ToolRun run = finish(tool, shown);
                EXPECT_EQ(run.signal, sig) << "delay " << delay_ms << " ms";
            } else {
                EXPECT_EQ(ended.signal, 0);
                EXPECT_EQ(ended.status, 0) << "a run that ended before the signal";
            }
            is_converted = !is_converted;
            const std::string after = read_file(file);
            ASSERT_EQ(after.size(), original.size());
            ASSERT_TRUE(after == (is_converted ? converted : original))
                << "signal " << sig << " after " << delay_ms << " ms left the file mixed";
        }
    }
    EXPECT_GT(mid_run, 0) << "no signal landed during a run";
}

} // namespace
