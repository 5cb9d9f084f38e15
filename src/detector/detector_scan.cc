// The scan over a piece: which pairs of bytes are worth a look, tested 32
// at a time without branches, and the candidates reached in order.

#include "byte_lanes.h"
#include "detector/detector_parts.h"
#include "shared/min_max.h"

#include <cstddef>
#include <cstdint>

namespace detector {

namespace {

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

namespace {

// Keeps the counts since the candidate kept last, in the first pass, while
// there is room and each fits its field.
void keep_counts(DetectorState& state)
{
    if (!state.kept_all)
        return;
    const PassageCounts& now = state.counts;
    const PassageCounts& then = state.kept_at;
    CandidateCounts entry = {};
    unsigned long long widest = 0;
    for (unsigned r = 0; r < 2; ++r) {
        const unsigned long long moved[3] = {now.strong[r] - then.strong[r],
                                             now.loose[r] - then.loose[r],
                                             now.faint[r] - then.faint[r]};
        for (const unsigned long long m : moved)
            widest = max_of(m, widest);
        entry.strong[r] = static_cast<unsigned short>(moved[0]);
        entry.loose[r] = static_cast<unsigned short>(moved[1]);
        entry.faint[r] = static_cast<unsigned short>(moved[2]);
    }
    if (state.kept_count == state.kept_room || widest > 0xFFFFU) {
        state.kept_all = false;
        return;
    }
    state.kept[state.kept_count++] = entry;
    state.kept_at = now;
}

void add_kept(PassageCounts& counts, const CandidateCounts& entry)
{
    for (unsigned r = 0; r < 2; ++r) {
        counts.strong[r] += entry.strong[r];
        counts.loose[r] += entry.loose[r];
        counts.faint[r] += entry.faint[r];
    }
}

} // namespace

// Every passage before the candidate at offset has been counted: the first
// pass keeps the counts there.
void reach_and_keep(DetectorState& state, unsigned long long offset)
{
    if (state.pass == 0)
        keep_counts(state);
    reach_candidate(state, offset);
}

// The second pass without the file: the first pass reached every candidate
// in this order, the file's end last, with these counts, and a pass
// reaches them in the same order with the same counts whatever its bytes
// come in. False when the first pass could not keep them all.
bool replay_pass(DetectorState& state)
{
    if (!state.kept_all || state.kept_count == 0)
        return false;
    for (std::size_t k = 0; k < state.kept_count; ++k) {
        add_kept(state.counts, state.kept[k]);
        reach_candidate(state, k + 1 < state.kept_count ? next_candidate(state) : state.length);
    }
    state.fed = state.length;
    return true;
}

// Counts the passages from next_pair up to (not including) end, in a window
// of size bytes that starts at offset start and holds every byte they look
// at. The candidates in between are reached in order.
void scan(DetectorState& state, const unsigned char* window, std::size_t size,
          unsigned long long start, unsigned long long end)
{
    while (state.next_pair < end) {
        const unsigned long long candidate = next_candidate(state);
        if (candidate <= state.next_pair) {
            reach_and_keep(state, candidate);
            continue;
        }
        const unsigned long long stop = min_of(candidate, end);
        const auto last = static_cast<std::size_t>(stop - start);
        // A pair is looked at when the top bits differ and the two bytes lie
        // at most a loose step apart around the circle. The test runs
        // without branches over 32 pairs at a time, into a mask; only the
        // pairs it marks are visited, so noise, which marks every fourth
        // pair at random, costs no mispredicted branch per byte. They are
        // visited out of order, which the counts do not mind.
        for (auto base = static_cast<std::size_t>(state.next_pair - start); base < last;
             base += 32) {
            const std::size_t n = min_of<std::size_t>(last - base, 32);
            std::uint32_t mask = n == 32 && base + 33 <= size ? pairs_marked(window + base)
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
