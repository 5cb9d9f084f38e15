// A file a little over 4 GiB, made sparse, converted by the built zurpa:
// positions past 2 GiB and 4 GiB must still land on the right bytes.
// Needs about 4.1 GiB of free disk, since every byte gets written.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"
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
        EXPECT_EQ(read_at(file, centre - WINDOW / 2, WINDOW), unsigned_form(marker(centre)))
            << "around offset " << centre;
    // Zeros from the hole, between the marks, now read as silence: 0x80.
    for (const std::uint64_t offset : {GIB, 3 * GIB, 4 * GIB + 100'000})
        EXPECT_EQ(read_at(file, offset, WINDOW), std::string(WINDOW, '\x80'))
            << "at offset " << offset;
}

} // namespace
