/*
 * Checks reading, flipping and writing back one block against a fake file whose bytes can be
 * inspected afterwards. The three operations share the global sample_block: a read fills it, the
 * flip changes it in place, and a write sends its first bytes to a position saved before the read.
 * Its contents carry over from one test to the next, so each test fills it before relying on it.
 */
#include "hosted/block_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "fake_file.h"

namespace {

// The block's flip is the flip over the block, and only over the counted
// bytes of it.
TEST(FlipSampleBlock, FlipsTheCountedBytesOfTheBlock)
{
    // The bound is inclusive because the array has one byte more than the limit; that last byte is
    // the guard checked below.
    for (std::size_t i = 0; i <= BLOCK_LIMIT; ++i)
        sample_block[i] = static_cast<unsigned char>(i * 31 + 7);
    unsigned char before[BLOCK_LIMIT + 1];
    std::memcpy(before, sample_block, sizeof before);

    flip_sample_block(BLOCK_LIMIT);
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{BLOCK_LIMIT - 1}})
        EXPECT_EQ(sample_block[i], before[i] ^ 0x80U) << "index " << i;
    // The flip was given BLOCK_LIMIT, so index BLOCK_LIMIT is the first byte it must leave alone.
    EXPECT_EQ(sample_block[BLOCK_LIMIT], before[BLOCK_LIMIT]) << "byte past the count";

    flip_sample_block(BLOCK_LIMIT);
    EXPECT_EQ(std::memcmp(sample_block, before, sizeof before), 0);
}

TEST(ReadBlock, StopsAtTheLimitAndLeavesTheRestForTheNextRead)
{
    FakeFile file;
    // Two bytes more than one read can take, so the second read returns 2 and the third 0.
    file.bytes = std::string(BLOCK_LIMIT, 'a') + "bc";
    std::FILE* stream = open_fake(file);
    ASSERT_NE(stream, nullptr);

    EXPECT_EQ(read_block(stream), BLOCK_LIMIT);
    EXPECT_EQ(sample_block[BLOCK_LIMIT - 1], 'a');
    EXPECT_EQ(read_block(stream), 2);
    // Only two bytes are compared: a short read leaves the rest of the block as the previous read
    // filled it.
    EXPECT_EQ(std::memcmp(sample_block, "bc", 2), 0);
    EXPECT_EQ(read_block(stream), 0);
    // A count of 0 can mean the end or an error; only the stream's error flag tells them apart.
    EXPECT_FALSE(std::ferror(stream));
    std::fclose(stream);
}

TEST(WriteBlock, WritesBackAtTheGivenPosition)
{
    FakeFile file;
    file.bytes = "0123456789";
    std::FILE* stream = open_fake(file);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(std::fseek(stream, 4, SEEK_SET), 0);
    // Saved at offset 4, before the read moves the stream to the end. The three bytes written
    // there replace 456, and 789 stays although it was read too.
    std::fpos_t start;
    ASSERT_EQ(std::fgetpos(stream, &start), 0);
    ASSERT_EQ(read_block(stream), 6);
    const std::string replacement = "abc";
    std::copy(replacement.begin(), replacement.end(), sample_block);

    Sample sample;
    sample.stream = stream;
    EXPECT_EQ(write_block(sample, start, 3), 3);
    EXPECT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(file.bytes, "0123abc789");
}

TEST(WriteBlock, ReportsAFailedRepositionOrWrite)
{
    for (const bool reposition : {true, false}) {
        FakeFile file;
        file.bytes = "0123456789";
        if (reposition)
            file.fail_reposition = true;
        else
            file.fail_write_at = 0;
        std::FILE* stream = open_fake(file);
        ASSERT_NE(stream, nullptr);
        // setvbuf has to come before any other operation on the stream. Unbuffered, stdio holds no
        // written bytes back for a later flush.
        std::setvbuf(stream, nullptr, _IONBF, 0);
        std::fpos_t start;
        ASSERT_EQ(std::fgetpos(stream, &start), 0);
        ASSERT_EQ(read_block(stream), 10);

        Sample sample;
        sample.stream = stream;
        // Both failures give the same count, so the caller learns how much was written but not
        // which step failed.
        EXPECT_EQ(write_block(sample, start, 10), 0) << (reposition ? "reposition" : "write");
        std::fclose(stream);
        EXPECT_EQ(file.bytes, "0123456789");
    }
}

} // namespace
