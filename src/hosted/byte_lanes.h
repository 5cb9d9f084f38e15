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
#include "shared/min_max.h"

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

constexpr unsigned char STRONG = 48;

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

// The pairs of pairs_marked (p[-2] to p[34] all there to read) less some
// that can count nothing: those with a side that cannot leave its crossing
// byte, because that byte lies 1 from zero and the byte beyond it has the
// other top bit, or repeats it and the one beyond that has. Such a side
// reaches 1, and every passage needs 2 on each side. The byte values 1
// from a zero are 0x00 and 0xFF for the signed reading and 0x7F and 0x80
// for the unsigned one; in a marked pair they hold only in the pair's own
// reading, so the test needs no reading.
inline std::uint32_t pairs_that_count(const unsigned char* p)
{
    std::uint32_t mask = 0;
    for (std::size_t half = 0; half < 2; ++half) {
        const lanes::Bytes two_before = lanes::load(p + 16 * half - 2);
        const lanes::Bytes before = lanes::load(p + 16 * half - 1);
        const lanes::Bytes a = lanes::load(p + 16 * half);
        const lanes::Bytes b = lanes::load(p + 16 * half + 1);
        const lanes::Bytes after = lanes::load(p + 16 * half + 2);
        const lanes::Bytes two_after = lanes::load(p + 16 * half + 3);
        const lanes::Bytes top = lanes::splat(0x80);
        const lanes::Signed crossing = ((a ^ b) & top) != 0;
        const lanes::Signed near = a - b + lanes::splat(LOOSE_STEP) <= lanes::splat(2 * LOOSE_STEP);
        const lanes::Bytes low = lanes::splat(0x7F);
        const lanes::Signed ends_before =
            (((before ^ a) & top) != 0) | ((before == a) & (((two_before ^ a) & top) != 0));
        const lanes::Signed ends_after =
            (((b ^ after) & top) != 0) | ((after == b) & (((two_after ^ b) & top) != 0));
        const lanes::Signed stuck_before = (((a + 1) & low) <= lanes::splat(1)) & ends_before;
        const lanes::Signed stuck_after = (((b + 1) & low) <= lanes::splat(1)) & ends_after;
        mask |=
            static_cast<std::uint32_t>(lanes::bits(crossing & near & ~(stuck_before | stuck_after)))
            << (16 * half);
    }
    return mask;
}

// Which pair a mask's bit stands for.
inline std::size_t pair_of_bit(unsigned bit)
{
    return bit;
}

// The index of the lowest bit set in a mask that is not 0.
inline unsigned lowest_bit(std::uint32_t mask)
{
    return static_cast<unsigned>(__builtin_ctz(mask));
}

// What the sides of the passages over one window look at, worked out 32
// pairs (a block) at a time, each block once, as bits: bit k of a block's
// word for the pair (or byte) k places into it. The last four blocks are
// kept, block q in slot (q - anchor) / 32 % 4, each word twice (at its slot
// and four on), so that the words of any block and the next read as one
// 64-bit word; the bytes' distances from each reading's zero lie in a ring,
// block q's from 32 times its slot on. Within a pair whose bytes share
// their top bit, a byte lies farther from the signed zero exactly where it
// lies closer to the unsigned one: a side that runs away from zero in one
// reading runs towards it in the other. Left unset until chunk_at fills
// it.
struct Chunks {
    enum Test : unsigned {
        FARTHER,        // same top bit, the second no closer to the signed zero
        CLOSER,         // same top bit, the second no farther from it
        SMOOTH_FARTHER, // FARTHER, by at most a strong step
        SMOOTH_CLOSER,  // CLOSER, by at most a strong step
        SAME,           // the two bytes share their top bit
        CLEAR,          // the byte lies more than 1 from the signed zero
        CLEAR_UNSIGNED, // from the unsigned one
        TESTS
    };
    std::ptrdiff_t at = -1; // where the last chunk's pairs began, or -1
    std::ptrdiff_t anchor = 0;
    std::uint32_t word[TESTS][8];
    unsigned char distance[2][128];
};

// The 32 pairs from at on, in the block in slot of chunks.
struct Chunk {
    const Chunks* chunks;
    std::ptrdiff_t at;
    unsigned slot;
};

namespace lanes {

// The block of the 32 pairs at p (33 bytes there to read) into slot.
inline void fill_block(Chunks& chunks, const unsigned char* p, unsigned slot)
{
    std::uint32_t word[Chunks::TESTS] = {};
    for (std::size_t lane = 0; lane < 2; ++lane) {
        const Bytes a = load(p + 16 * lane);
        const Bytes b = load(p + 16 * lane + 1);
        const Bytes da = distances(a);
        const Bytes db = distances(b);
        const Bytes ua = distances(a ^ splat(0x80));
        const Signed same = ((a ^ b) & splat(0x80)) == 0;
        const Signed up = same & (db >= da);
        const Signed down = same & (da >= db);
        const Signed small = a - b + splat(STRONG) <= splat(static_cast<unsigned char>(2 * STRONG));
        const auto at = static_cast<unsigned>(16 * lane);
        word[Chunks::FARTHER] |= bits(up) << at;
        word[Chunks::CLOSER] |= bits(down) << at;
        word[Chunks::SMOOTH_FARTHER] |= bits(up & small) << at;
        word[Chunks::SMOOTH_CLOSER] |= bits(down & small) << at;
        word[Chunks::SAME] |= bits(same) << at;
        word[Chunks::CLEAR] |= bits(da >= splat(2)) << at;
        word[Chunks::CLEAR_UNSIGNED] |= bits(ua >= splat(2)) << at;
        const std::size_t from = std::size_t{32} * slot + at;
        std::memcpy(chunks.distance[0] + from, &da, sizeof da);
        std::memcpy(chunks.distance[1] + from, &ua, sizeof ua);
    }
    for (unsigned test = 0; test < Chunks::TESTS; ++test)
        chunks.word[test][slot] = chunks.word[test][slot + 4] = word[test];
}

// The block of the 32 pairs from p on in a window of size bytes. Near the
// window's ends its bytes go into a padded copy first; the sides never look
// at the padding, which lies past their room.
inline void block_at(Chunks& chunks, const unsigned char* window, std::ptrdiff_t p,
                     std::size_t size, unsigned slot)
{
    constexpr std::ptrdiff_t BYTES = 33;
    const auto end = static_cast<std::ptrdiff_t>(size);
    if (p >= 0 && end - p >= BYTES) {
        fill_block(chunks, window + p, slot);
        return;
    }
    unsigned char padded[BYTES] = {};
    for (std::ptrdiff_t k = max_of<std::ptrdiff_t>(p, 0); k < end && k < p + BYTES; ++k)
        padded[k - p] = window[k];
    fill_block(chunks, padded, slot);
}

// The words of the block in slot and the next, as one.
inline std::uint64_t words(const Chunks& chunks, unsigned test, unsigned slot)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t both;
        std::memcpy(&both, &chunks.word[test][slot], sizeof both);
        return both;
    }
    return std::uint64_t{chunks.word[test][slot]} | std::uint64_t{chunks.word[test][slot + 1]}
                                                        << 32;
}

// How many of the bits from the top down are ones, at most limit (15 or
// less): a zero bit placed at the limit stops the count there.
inline unsigned top_ones(std::uint64_t bits, std::size_t limit)
{
    return static_cast<unsigned>(__builtin_clzll(~bits | (std::uint64_t{1} << (63 - limit))));
}

// The same from the bottom up.
inline unsigned bottom_ones(std::uint64_t bits, std::size_t limit)
{
    return static_cast<unsigned>(__builtin_ctzll(~bits | (std::uint64_t{1} << limit)));
}

} // namespace lanes

// The chunk for the 32 pairs from base on in a window of size bytes, with
// the blocks before and after it worked out.
inline Chunk chunk_at(Chunks& chunks, const unsigned char* window, std::size_t base,
                      std::size_t size)
{
    const auto p = static_cast<std::ptrdiff_t>(base);
    // The blocks from high on are still to be worked out.
    std::ptrdiff_t high = chunks.at + 64;
    if (chunks.at < 0 || p <= chunks.at || ((p - chunks.anchor) & 31) != 0) {
        chunks.anchor = p - 32;
        high = p - 32;
    }
    const auto slot = [&chunks](std::ptrdiff_t q) {
        return (static_cast<unsigned>(q - chunks.anchor) >> 5) & 3U;
    };
    for (std::ptrdiff_t q = max_of(high, p - 32); q <= p + 32; q += 32)
        lanes::block_at(chunks, window, q, size, slot(q));
    chunks.at = p;
    return {&chunks, p, slot(p)};
}

// The side before the pair at i (in the chunk's 32), running back from
// window[i - 1] over room (at most 15) samples, in reading. A side with no
// sample past the crossing byte reaches that byte's distance from zero.
inline Side side_before(const Chunk& chunk, const unsigned char* /*window*/, std::size_t i,
                        std::size_t room, unsigned reading, unsigned char /*flip*/)
{
    const Chunks& c = *chunk.chunks;
    const auto t = static_cast<unsigned>(static_cast<std::ptrdiff_t>(i) - chunk.at);
    // The block before and this one, shifted so that bit 63 stands for the
    // pair window[i - 1], window[i], the way out running down from it.
    const unsigned from = (chunk.slot + 3) & 3U;
    const unsigned away = reading == 0 ? Chunks::CLOSER : Chunks::FARTHER;
    const unsigned n = lanes::top_ones(lanes::words(c, away, from) << (32 - t), room);
    const unsigned s = lanes::top_ones(lanes::words(c, away + 2, from) << (32 - t), room);
    const std::uint64_t clear =
        lanes::words(c, Chunks::SAME, from) & lanes::words(c, Chunks::CLEAR + reading, from);
    const unsigned char* const d = c.distance[reading];
    const unsigned at = 32 * chunk.slot + t;
    const int smooth_reach = d[(at - s) & 127U];
    return {d[(at - n) & 127U], smooth_reach, 1 + s, room >= 2 && ((clear >> (30 + t)) & 3U) == 3U,
            smooth_reach > d[at & 127U]};
}

// The side after the pair at i, running on from window[i + 2].
inline Side side_after(const Chunk& chunk, const unsigned char* /*window*/, std::size_t i,
                       std::size_t room, unsigned reading, unsigned char /*flip*/)
{
    const Chunks& c = *chunk.chunks;
    const auto t = static_cast<unsigned>(static_cast<std::ptrdiff_t>(i) - chunk.at);
    // This block and the next, shifted so that bit 0 stands for the pair
    // window[i + 1], window[i + 2].
    const unsigned away = reading == 0 ? Chunks::FARTHER : Chunks::CLOSER;
    const unsigned reach = lanes::bottom_ones(lanes::words(c, away, chunk.slot) >> (t + 1), room);
    const unsigned s = lanes::bottom_ones(lanes::words(c, away + 2, chunk.slot) >> (t + 1), room);
    const std::uint64_t clear = (lanes::words(c, Chunks::SAME, chunk.slot) >> (t + 1)) &
                                (lanes::words(c, Chunks::CLEAR + reading, chunk.slot) >> (t + 2));
    const unsigned char* const d = c.distance[reading];
    const unsigned at = 32 * chunk.slot + t + 1;
    const int smooth_reach = d[(at + s) & 127U];
    return {d[(at + reach) & 127U], smooth_reach, 1 + s, room >= 2 && (clear & 3U) == 3U,
            smooth_reach > d[at & 127U]};
}

} // namespace detector
