// The detector's byte tests on DOS, which has no vectors: the pairs tested
// four to a 32-bit word, each side of a passage walked a sample at a time.
// The same answers as the other systems' side of this header, which tests
// 16 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "detector/passage_side.h"

namespace detector {

namespace lanes {

// Four bytes from p on as one word, the first in the lowest byte.
inline std::uint32_t word(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The pairs p[k], p[k + 1] for k from 0 to 3 (5 bytes, all there to read)
// that are to be looked at, as the top bit of byte k: the byte-wise test
// of four pairs in one word, with carries kept inside each byte.
inline std::uint32_t four_pairs(const unsigned char* p)
{
    constexpr std::uint32_t TOP = 0x80808080U;
    constexpr std::uint32_t LOW = 0x7F7F7F7FU;
    const std::uint32_t a = word(p);
    const std::uint32_t b = word(p + 1);
    const std::uint32_t crossing = (a ^ b) & TOP;
    // a - b, then + 64, each modulo 256 in its byte.
    const std::uint32_t difference = ((a | TOP) - (b & LOW)) ^ (~(a ^ b) & TOP);
    constexpr std::uint32_t LOOSE_LANES = 0x01010101U * LOOSE_STEP;
    const std::uint32_t shifted = ((difference & LOW) + LOOSE_LANES) ^ (difference & TOP);
    // At most 128: the top bit clear, or the byte 0x80.
    const std::uint32_t other = shifted ^ TOP;
    const std::uint32_t is_top = ~(((other & LOW) + LOW) | other) & TOP;
    return crossing & ((~shifted & TOP) | is_top);
}

constexpr int STRONG = 48;

// A byte's distance from a reading's zero once the reading's flip is
// applied: 0x00 to 0x7F lie 1 to 128 above it, 0x80 to 0xFF 128 to 1 below.
inline int byte_distance(unsigned char flipped)
{
    return flipped < 0x80 ? flipped + 1 : 256 - flipped;
}

// One side, from p on by stride for up to count samples, while they keep
// the crossing's sign and do not come closer to zero; its smooth part ends
// at the first move larger than a strong step.
inline Side walk(const unsigned char* p, std::ptrdiff_t stride, std::size_t count,
                 unsigned char flip, unsigned char crossing)
{
    const int first = byte_distance(crossing);
    Side side = {first, first, 1, false, false};
    // The rail clearance: the first two samples keep the sign, more than 1
    // from zero. Folded to the crossing's side, the byte lies in 0x01 to 0x7F.
    const auto fold = static_cast<unsigned char>(flip ^ ((crossing & 0x80) != 0 ? 0xFF : 0x00));
    side.clear = count >= 2 && static_cast<unsigned char>((p[0] ^ fold) - 1) < 0x7F &&
                 static_cast<unsigned char>((p[stride] ^ fold) - 1) < 0x7F;
    bool smooth = true;
    for (std::size_t k = 0; k < count; ++k, p += stride) {
        const auto flipped = static_cast<unsigned char>(*p ^ flip);
        const int d = byte_distance(flipped);
        if (((flipped ^ crossing) & 0x80) != 0 || d < side.reach)
            break;
        smooth = smooth && d - side.reach <= STRONG;
        side.reach = d;
        if (smooth) {
            side.smooth_reach = d;
            ++side.smooth_samples;
        }
    }
    side.rises = side.smooth_reach > first;
    return side;
}

} // namespace lanes

// The 32 pairs from p on (33 bytes, all there to read) that are to be
// looked at: pair 4j + k (j from 0 to 7, k from 0 to 3) in bit 8k + j, each
// word's top bits shifted by its place into the gaps the others leave.
inline std::uint32_t pairs_marked(const unsigned char* p)
{
    std::uint32_t mask = 0;
    for (unsigned j = 0; j < 8; ++j, p += 4)
        mask |= lanes::four_pairs(p) >> (7 - j);
    return mask;
}

// The pairs worth a walk among those (p[-2] to p[34] all there to read):
// here, every marked one.
inline std::uint32_t pairs_that_count(const unsigned char* p)
{
    return pairs_marked(p);
}

// Which pair a mask's bit stands for.
inline std::size_t pair_of_bit(unsigned bit)
{
    return 4 * std::size_t{bit & 7U} + (bit >> 3);
}

// The index of the lowest bit set in a mask that is not 0, by a de Bruijn
// sequence (a 16-bit machine has no such instruction for 32 bits): the
// lowest bit alone, times the sequence, leaves a distinct value in the top
// five bits.
inline unsigned lowest_bit(std::uint32_t mask)
{
    static constexpr unsigned char index[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                                15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                                16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
    const std::uint32_t lowest = mask & (~mask + 1U);
    return index[static_cast<std::uint32_t>(lowest * 0x077CB531U) >> 27];
}

// What the sides of the passages among 32 pairs share: nothing here,
// where each side is walked by itself.
struct Chunk {};
struct Chunks {};

inline Chunk chunk_at(Chunks& /*chunks*/, const unsigned char* /*window*/, std::size_t /*base*/,
                      std::size_t /*size*/)
{
    return {};
}

// The side before the pair at i, running back from window[i - 1] over room
// (at most 15) samples, in reading (flip is its). A side with no sample
// past the crossing byte reaches that byte's distance from zero.
inline Side side_before(const Chunk& /*chunk*/, const unsigned char* window, std::size_t i,
                        std::size_t room, unsigned /*reading*/, unsigned char flip)
{
    return lanes::walk(window + i - 1, -1, room, flip,
                       static_cast<unsigned char>(window[i] ^ flip));
}

// The side after the pair at i, running on from window[i + 2].
inline Side side_after(const Chunk& /*chunk*/, const unsigned char* window, std::size_t i,
                       std::size_t room, unsigned /*reading*/, unsigned char flip)
{
    return lanes::walk(window + i + 2, 1, room, flip,
                       static_cast<unsigned char>(window[i + 1] ^ flip));
}

} // namespace detector
