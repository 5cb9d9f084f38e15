// The scan over a piece: which pairs of bytes are worth a look, tested 32
// at a time without branches, and the candidates reached in order.

#include "detector_parts.h"

#include <cstddef>
#include <cstdint>

namespace detector {

namespace {

// Four bytes from p on as one word, the first in the lowest byte.
std::uint32_t word(const unsigned char* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// The pairs p[k], p[k + 1] for k from 0 to 3 (5 bytes, all there to read)
// that are to be looked at, as the top bit of byte k: the byte-wise test
// of four pairs in one word, with carries kept inside each byte.
std::uint32_t four_pairs(const unsigned char* p)
{
    constexpr std::uint32_t TOP = 0x80808080U;
    constexpr std::uint32_t LOW = 0x7F7F7F7FU;
    const std::uint32_t a = word(p);
    const std::uint32_t b = word(p + 1);
    const std::uint32_t crossing = (a ^ b) & TOP;
    // a - b, then + LOOSE_STEP, each modulo 256 in its byte.
    const std::uint32_t difference = ((a | TOP) - (b & LOW)) ^ (~(a ^ b) & TOP);
    const std::uint32_t shifted = ((difference & LOW) + 0x40404040U) ^ (difference & TOP);
    // At most 2 * LOOSE_STEP = 0x80: the top bit clear, or the byte 0x80.
    const std::uint32_t other = shifted ^ TOP;
    const std::uint32_t is_top = ~(((other & LOW) + LOW) | other) & TOP;
    return crossing & ((~shifted & TOP) | is_top);
}

// The masks below hold pair 4j + k (j from 0 to 7, k from 0 to 3) in bit
// 8k + j: each word's top bits, shifted by its place, fill the gaps the
// others leave, with no gathering of bits.
std::size_t pair_of_bit(unsigned bit)
{
    return 4 * std::size_t{bit & 7U} + (bit >> 3);
}

// The 32 pairs from p on (33 bytes, all there to read) that are to be
// looked at.
std::uint32_t pair_mask(const unsigned char* p)
{
    std::uint32_t mask = 0;
    for (unsigned j = 0; j < 8; ++j, p += 4)
        mask |= four_pairs(p) >> (7 - j);
    return mask;
}

// The same for the first n < 32 pairs, one at a time.
std::uint32_t some_pairs(const unsigned char* p, std::size_t n)
{
    std::uint32_t mask = 0;
    for (std::size_t q = 0; q < n; ++q) {
        const unsigned a = p[q];
        const unsigned b = p[q + 1];
        const unsigned crossing = (a ^ b) >> 7 & 1U;
        const unsigned near = ((a - b + LOOSE_STEP) & 0xFFU) <= 2 * LOOSE_STEP ? 1U : 0U;
        mask |= static_cast<std::uint32_t>(crossing & near) << (8 * (q & 3U) + (q >> 2));
    }
    return mask;
}

// The index of the lowest bit set in a mask that is not 0, by a de Bruijn
// sequence: the lowest bit alone, times the sequence, leaves a distinct
// value in the top five bits.
unsigned lowest_bit(std::uint32_t mask)
{
    static constexpr unsigned char index[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20,
                                                15, 25, 17, 4,  8,  31, 27, 13, 23, 21, 19,
                                                16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
    const std::uint32_t lowest = mask & (~mask + 1U);
    return index[static_cast<std::uint32_t>(lowest * 0x077CB531U) >> 27];
}

} // namespace

// Counts the passages from next_pair up to (not including) end, in a window
// of size bytes that starts at offset start and holds every byte they look
// at. The candidates in between are reached in order.
void scan(DetectorState& state, const unsigned char* window, std::size_t size,
          unsigned long long start, unsigned long long end)
{
    while (state.next_pair < end) {
        const unsigned long long candidate = next_candidate(state);
        if (candidate <= state.next_pair) {
            reach_candidate(state, candidate);
            continue;
        }
        const unsigned long long stop = candidate < end ? candidate : end;
        const auto last = static_cast<std::size_t>(stop - start);
        // A pair is looked at when the top bits differ and the two bytes lie
        // at most a loose step apart around the circle. The test runs
        // without branches over 32 pairs at a time, into a mask; only the
        // pairs it marks are visited, so noise, which marks every fourth
        // pair at random, costs no mispredicted branch per byte. They are
        // visited out of order, which the counts do not mind.
        for (auto base = static_cast<std::size_t>(state.next_pair - start); base < last;
             base += 32) {
            const std::size_t n = last - base < 32 ? last - base : 32;
            std::uint32_t mask = n == 32 && base + 33 <= size ? pair_mask(window + base)
                                                              : some_pairs(window + base, n);
            while (mask != 0) {
                count_passage(state.counts, window, base + pair_of_bit(lowest_bit(mask)), size);
                mask &= mask - 1;
            }
        }
        state.next_pair = stop;
    }
}

} // namespace detector
