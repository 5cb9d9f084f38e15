// The geometry of one passage through a reading's zero: how far each side
// runs away from it, how smoothly, and whether it keeps clear of the other
// reading's rails. Which passages count for what is docs/probe-method.md.

#include "byte_lanes.h"
#include "detector/detector_parts.h"
#include "shared/min_max.h"

#include <cstddef>
#include <cstdint>

namespace detector {

namespace {

// A strong passage: a step of at most 48, at least 2 samples each side moving
// away from zero, the weaker side reaching 4 and at least the step (which a
// two-level square never does), and each side clear of the other reading's
// rails. With the clearance, a reach of 8 bought nothing
// on the corpora and cost quiet clips their verdicts.
constexpr int STRONG_STEP = 48;
constexpr int STRONG_REACH = 4;
constexpr int LOOSE_REACH = 4;
// A faint passage: the sound of a quiet page. A step of at most 16, each
// side reaching 2, and a slope on one side (a square has none). Read the
// other way, it is a jump across the wrap point, which sound never makes.
constexpr int FAINT_STEP = 16;
constexpr int FAINT_REACH = 2;

// The bit of a mask that stands for pair q, as pairs_marked places it.
unsigned bit_of_pair(std::size_t q)
{
    for (unsigned bit = 0;; ++bit)
        if (pair_of_bit(bit) == q)
            return bit;
}

// The same as pairs_marked for the first n < 32 pairs, one at a time.
std::uint32_t some_pairs(const unsigned char* p, std::size_t n)
{
    std::uint32_t mask = 0;
    for (std::size_t q = 0; q < n; ++q) {
        const unsigned a = p[q];
        const unsigned b = p[q + 1];
        const unsigned crossing = (a ^ b) >> 7 & 1U;
        const unsigned near = ((a - b + LOOSE_STEP) & 0xFFU) <= 2 * LOOSE_STEP ? 1U : 0U;
        mask |= static_cast<std::uint32_t>(crossing & near) << bit_of_pair(q);
    }
    return mask;
}

// count_one's tally of the passages at a pair: one field for each count,
// and a bit for the unsigned zero. The tallies of up to 32 pairs add into
// one without a carry between fields.
constexpr unsigned FAINT_AT = 0;
constexpr unsigned LOOSE_AT = 6;
constexpr unsigned STRONG_AT = 12;
constexpr unsigned UNSIGNED_AT = 18;
constexpr std::uint32_t FIELD = 0x3F;

// Looks at the pair window[i], window[i + 1], whose top bits differ and
// which lie at most a loose step apart around the circle, so that one of
// the two readings passes through its zero there. The chunk is the one
// for the 32 pairs that hold it.
//
// Each side runs away from zero for up to SIDE - 1 samples while they keep
// the crossing byte's sign and do not come closer to zero. Its loose reach
// takes any move; its strong one ends at the first move larger than a
// strong step, so that a jump between rails is no smooth passage. Sound of
// the other form driven into clipping jumps from rail to rail and rings or
// dithers there between jumps: read this way, each jump is a small step
// through zero whose sides fall back to zero, or over it, within a sample
// or two; so a strong passage also wants the two samples past each
// crossing byte to keep its sign more than 1 from zero.
std::uint32_t count_one(const Chunk& chunk, const unsigned char* window, std::size_t i,
                        std::size_t size)
{
    int step = sample(window[i], 0) - sample(window[i + 1], 0);
    step = step < 0 ? -step : step;
    // The top bits differ, so the two readings' steps add up to 256.
    const bool as_unsigned = step > LOOSE_STEP;
    const unsigned reading = as_unsigned ? UNSIGNED : SIGNED;
    const auto flip = static_cast<unsigned char>(as_unsigned ? 0x80 : 0);
    step = as_unsigned ? 256 - step : step;

    const std::size_t left_after = size - (i + 2);
    const std::size_t room_before = min_of<std::size_t>(i, SIDE - 1);
    const std::size_t room_after = min_of<std::size_t>(left_after, SIDE - 1);
    const Side sides[2] = {side_before(chunk, window, i, room_before, reading, flip),
                           side_after(chunk, window, i, room_after, reading, flip)};
    // Every test is worked out with no branch: which of them a pair passes
    // is as random as the sound.
    const int weaker = min_of(sides[0].reach, sides[1].reach);
    const int smooth_weaker = min_of(sides[0].smooth_reach, sides[1].smooth_reach);
    const bool faint =
        (step <= FAINT_STEP) & (weaker >= FAINT_REACH) & (sides[0].rises | sides[1].rises);
    // The smooth reach never passes the loose one, so a strong passage is
    // a loose one too.
    const bool strong = (step <= STRONG_STEP) & (sides[0].smooth_samples >= 2) &
                        (sides[1].smooth_samples >= 2) & (smooth_weaker >= STRONG_REACH) &
                        (smooth_weaker >= step) & sides[0].clear & sides[1].clear;
    const bool loose = weaker >= LOOSE_REACH;
    const std::uint32_t tally = std::uint32_t{faint} << FAINT_AT |
                                std::uint32_t{loose} << LOOSE_AT |
                                std::uint32_t{strong} << STRONG_AT;
    return as_unsigned ? tally | std::uint32_t{1} << UNSIGNED_AT : tally;
}

// Adds tallies of count_one's for one reading to the counts.
void add_tally(PassageCounts& counts, unsigned reading, std::uint32_t tally)
{
    counts.faint[reading] += tally >> FAINT_AT & FIELD;
    counts.loose[reading] += tally >> LOOSE_AT & FIELD;
    counts.strong[reading] += tally >> STRONG_AT & FIELD;
}

} // namespace

// A pair is looked at when the top bits differ and the two bytes lie at
// most a loose step apart around the circle. The test runs without
// branches over 32 pairs at a time, into a mask; only the pairs it marks
// are visited, so noise, which marks every fourth pair at random, costs no
// mispredicted branch per byte. They are visited out of order, which the
// counts do not mind.
void count_stretch(PassageCounts& counts, Chunks& chunks, const unsigned char* window,
                   std::size_t size, std::size_t from, std::size_t last)
{
    std::uint32_t tally[2] = {};
    for (std::size_t base = from; base < last; base += 32) {
        const std::size_t n = min_of<std::size_t>(last - base, 32);
        const bool whole = n == 32 && base + 33 <= size;
        std::uint32_t mask = !whole                           ? some_pairs(window + base, n)
                             : base >= 2 && base + 35 <= size ? pairs_that_count(window + base)
                                                              : pairs_marked(window + base);
        if (mask == 0)
            continue;
        const Chunk chunk = chunk_at(chunks, window, base, size);
        while (mask != 0) {
            const std::size_t i = base + pair_of_bit(lowest_bit(mask));
            const std::uint32_t one = count_one(chunk, window, i, size);
            const bool as_unsigned = (one >> UNSIGNED_AT) != 0;
            tally[0] += as_unsigned ? 0 : one;
            tally[1] += as_unsigned ? one & ~(std::uint32_t{1} << UNSIGNED_AT) : 0;
            mask &= mask - 1;
        }
        // Each field holds up to 63: empty them before 32 more pairs.
        add_tally(counts, SIGNED, tally[0]);
        add_tally(counts, UNSIGNED, tally[1]);
        tally[0] = tally[1] = 0;
    }
}

// The window holds every byte a passage may look at: up to SIDE - 1
// before i, unless the window starts at the file's start, and up to SIDE
// after i, unless it ends at the file's end. The pair counts as the scan
// would count it: a pair that the scan passes over counts nothing.
void count_passage(PassageCounts& counts, const unsigned char* window, std::size_t i,
                   std::size_t size)
{
    Chunks chunks;
    count_stretch(counts, chunks, window, size, i, i + 1);
}

} // namespace detector
