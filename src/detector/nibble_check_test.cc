#include "detector/nibble_check.h"

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "shared/min_max.h"

namespace {

using Bytes = std::vector<unsigned char>;

// 4-bit codes two to a byte, high nibble first, of a law that favours
// small codes as MS ADPCM's adaptation does; converted when flip is 0x80.
Bytes codes(std::size_t size, unsigned flip)
{
    std::mt19937 random(5); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same bytes every run
    std::binomial_distribution<int> law(15, 0.5);
    Bytes bytes(size);
    for (unsigned char& b : bytes) {
        const auto high = static_cast<unsigned>(law(random) - 7) & 15U;
        const auto low = static_cast<unsigned>(law(random) - 7) & 15U;
        b = static_cast<unsigned char>((high << 4 | low) ^ flip);
    }
    return bytes;
}

// 8-bit sound: a tone of the amplitude given, signed.
Bytes tone(std::size_t size, double amplitude)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(
            static_cast<int>(std::lround(amplitude * std::sin(0.05 * static_cast<double>(i)))));
    return bytes;
}

bool alike(const Bytes& bytes, std::size_t piece)
{
    NibbleCounts counts;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        nibbles_feed(counts, at, bytes.data() + at, min_of<std::size_t>(bytes.size() - at, piece));
    return nibbles_alike(counts);
}

TEST(NibbleCheck, CodesAreAlikeInBothReadingsAndAnyPieces)
{
    for (const std::size_t size : {128U, 4096U, 300000U})
        for (const unsigned flip : {0x00U, 0x80U})
            for (const std::size_t piece : {1U, 77U, 65536U})
                EXPECT_TRUE(alike(codes(size, flip), piece))
                    << size << " bytes, flip " << flip << ", pieces of " << piece;
}

TEST(NibbleCheck, SoundIsNot)
{
    // Quiet and middling tones, short and long (past 64 KiB, counted one
    // byte in 8). A short loud tone spreads its top nibbles nearly evenly
    // too, and may pass as codes: that costs a verdict, never a form.
    for (const double amplitude : {40.0, 12.0})
        for (const std::size_t size : {256U, 4096U, 300000U})
            EXPECT_FALSE(alike(tone(size, amplitude), 4096)) << amplitude << ", " << size;
    EXPECT_FALSE(alike(tone(300000, 100.0), 4096));
    // Codes that turn to sound past 64 KiB: the sound, counted one byte in
    // 8, still counts.
    Bytes turning = codes(65536, 0);
    const Bytes sound = tone(2 << 20, 40.0);
    turning.insert(turning.end(), sound.begin(), sound.end());
    EXPECT_FALSE(alike(turning, 77));
}

} // namespace
