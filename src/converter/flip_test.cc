#include "converter/flip.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "shared/write_units.h"

namespace {

TEST(FlipBlock, EveryByteValueGainsHalfTheRange)
{
    unsigned char bytes[256];
    for (std::size_t v = 0; v < 256; ++v)
        bytes[v] = static_cast<unsigned char>(v);
    flip_block(bytes, 256);
    for (std::size_t v = 0; v < 256; ++v)
        EXPECT_EQ(bytes[v], (v + 128) % 256) << "input " << v;
}

TEST(FlipBlock, KnownValues)
{
    unsigned char bytes[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF};
    const unsigned char out[] = {0x80, 0x81, 0xFF, 0x00, 0x01, 0x7F};
    flip_block(bytes, sizeof bytes);
    EXPECT_EQ(std::memcmp(bytes, out, sizeof out), 0);
}

// Every length around the vector widths and at an odd start, so that the
// vector loop's head and tail both count: no byte before or past the
// stretch touched, none inside it missed, and a second flip undoes it.
TEST(FlipBlock, TouchesOnlyTheCountedBytesAndUndoesItself)
{
    constexpr std::size_t SIZE = 65536 + 64;
    std::vector<unsigned char> before(SIZE);
    for (std::size_t i = 0; i < SIZE; ++i)
        before[i] = static_cast<unsigned char>(i * 31 + 7);
    for (const std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
        for (const std::size_t count :
             {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{33},
              std::size_t{127}, BLOCK}) {
            std::vector<unsigned char> bytes = before;
            flip_block(bytes.data() + offset, count);
            for (std::size_t i = 0; i < SIZE; ++i) {
                const bool inside = i >= offset && i < offset + count;
                const auto want =
                    static_cast<unsigned char>(inside ? before[i] ^ 0x80U : before[i]);
                ASSERT_EQ(bytes[i], want)
                    << "offset " << offset << " count " << count << " index " << i;
            }
            flip_block(bytes.data() + offset, count);
            EXPECT_EQ(bytes, before) << "offset " << offset << " count " << count;
        }
    }
}

} // namespace
