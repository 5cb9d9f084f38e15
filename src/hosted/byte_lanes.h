// The detector's byte tests, 16 bytes at a time, where the compiler has
// vectors (Linux, Windows and the page: SSE2, NEON, WebAssembly's 128-bit
// vectors; elsewhere it splits them itself). DOS has its own side of this
// header, in plain loops. Both give the same answers: which pairs are worth
// a look, and how far each side of a passage runs away from zero.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "detector/passage_side.h"

namespace detector {

namespace lanes {

using Bytes = unsigned char __attribute__((vector_size(16)));
using Signed = signed char __attribute__((vector_size(16)));

inline Bytes load(const unsigned char* p)
{
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Bytes splat(unsigned char value)
{
    Bytes v = {};
    return v + value;
}

// Bit k for each lane k whose bytes are all ones (a comparison's true).
inline unsigned bits(Signed truth)
{
#if defined(__SSE2__)
    using Chars = char __attribute__((vector_size(16)));
    return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(truth)));
#endif
    static constexpr Bytes weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const Bytes weighed = reinterpret_cast<Bytes>(truth) & weights;
    std::uint64_t half[2];
    std::memcpy(half, &weighed, sizeof half);
    // Each half's eight weights are distinct bits: their sum is their union,
    // gathered into the top byte.
    constexpr std::uint64_t ADD = 0x0101010101010101ULL;
    return static_cast<unsigned>((half[0] * ADD) >> 56U | ((half[1] * ADD) >> 56U) << 8U);
}

// Each byte's distance from the reading's zero, 1 to 128, once flipped.
inline Bytes distances(Bytes flipped)
{
    const Bytes below = reinterpret_cast<Bytes>(reinterpret_cast<Signed>(flipped) >> 7);
    return (flipped ^ below) + 1;
}

// The lane masks of one side: the samples that keep the crossing's sign
// and do not come closer to zero than the one before them, those among
// them that move by at most a strong step, and those that keep the sign
// and lie more than 1 from zero (the rail clearance).
struct Masks {
    unsigned away;
    unsigned smooth;
    unsigned clear;
    Bytes distance;
};

constexpr unsigned char STRONG = 48;

// here: the 16 bytes of the side, prior: for each, the byte before it on
// the way out from the crossing.
inline Masks masks(Bytes here, Bytes prior, unsigned char flip, unsigned char crossing)
{
    const Bytes f = splat(flip);
    const Bytes d = distances(here ^ f);
    const Bytes before = distances(prior ^ f);
    const Signed same = ((here ^ f ^ splat(crossing)) & splat(0x80)) == 0;
    const Signed away = same & (d >= before);
    const Signed smooth = away & (d - before <= splat(STRONG));
    const Signed clear = same & (d >= splat(2));
    return {bits(away), bits(smooth), bits(clear), d};
}

} // namespace lanes

// The pairs p[k], p[k + 1] for k from 0 to 31 (33 bytes, all there to
// read) whose top bits differ and whose bytes lie at most a loose step
// (64) apart around the circle, as bit k.
inline std::uint32_t pairs_marked(const unsigned char* p)
{
    std::uint32_t mask = 0;
    for (std::size_t half = 0; half < 2; ++half) {
        const lanes::Bytes a = lanes::load(p + 16 * half);
        const lanes::Bytes b = lanes::load(p + 16 * half + 1);
        const lanes::Signed crossing = ((a ^ b) & lanes::splat(0x80)) != 0;
        const lanes::Signed near = a - b + lanes::splat(LOOSE_STEP) <= lanes::splat(2 * LOOSE_STEP);
        mask |= static_cast<std::uint32_t>(lanes::bits(crossing & near)) << (16 * half);
    }
    return mask;
}

// Which pair a mask's bit stands for.
inline std::size_t pair_of_bit(unsigned bit)
{
    return bit;
}

// The side before the pair at i, running back from window[i - 1], over room
// (at most 15) samples; window[i - 16] to window[i] are there to read.
// flip: the reading's; first: the crossing byte's distance from zero.
inline Side side_before(const unsigned char* window, std::size_t i, std::size_t room,
                        unsigned char flip, int first)
{
    // Lane k holds window[i - 16 + k]; the way out runs from lane 15 down.
    const unsigned char crossing = static_cast<unsigned char>(window[i] ^ flip);
    const lanes::Masks m =
        lanes::masks(lanes::load(window + i - 16), lanes::load(window + i - 15), flip, crossing);
    const unsigned room_lanes = (0xFFFFU << (16 - room)) & 0xFFFFU;
    const auto away =
        static_cast<unsigned>(std::countl_one(static_cast<std::uint16_t>(m.away & room_lanes)));
    const auto smooth =
        static_cast<unsigned>(std::countl_one(static_cast<std::uint16_t>(m.smooth & room_lanes)));
    Side side = {first, first, 1 + smooth, room >= 2 && (m.clear >> 14U) == 3U};
    if (away > 0)
        side.reach = m.distance[16 - away];
    if (smooth > 0)
        side.smooth_reach = m.distance[16 - smooth];
    return side;
}

// The side after the pair at i, running on from window[i + 2]; window[i + 1]
// to window[i + 17] are there to read.
inline Side side_after(const unsigned char* window, std::size_t i, std::size_t room,
                       unsigned char flip, int first)
{
    // Lane k holds window[i + 2 + k]; the way out runs from lane 0 up.
    const unsigned char crossing = static_cast<unsigned char>(window[i + 1] ^ flip);
    const lanes::Masks m =
        lanes::masks(lanes::load(window + i + 2), lanes::load(window + i + 1), flip, crossing);
    const unsigned room_lanes = (1U << room) - 1U;
    const auto away = static_cast<unsigned>(std::countr_one(m.away & room_lanes));
    const auto smooth = static_cast<unsigned>(std::countr_one(m.smooth & room_lanes));
    Side side = {first, first, 1 + smooth, room >= 2 && (m.clear & 3U) == 3U};
    if (away > 0)
        side.reach = m.distance[away - 1];
    if (smooth > 0)
        side.smooth_reach = m.distance[smooth - 1];
    return side;
}

// Bytes a side may read past those it looks at, for the window's padding.
constexpr std::size_t SIDE_READ_BEFORE = 16;
constexpr std::size_t SIDE_READ_AFTER = 18;

} // namespace detector
