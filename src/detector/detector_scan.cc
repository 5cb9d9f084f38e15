// The scan over a piece: which pairs of bytes are worth a look, tested 32
// at a time without branches, and the candidates reached in order.

#include "byte_lanes.h"
#include "detector/detector_parts.h"
#include "shared/min_max.h"

#include <cstddef>
#include <cstdint>

namespace detector {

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
    entry.loud = static_cast<unsigned char>(state.sector_loud);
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

// The readings (bit 1 << reading) in which some of count bytes lies more
// than 16 from the zero: a byte plus 16 is 32 or more, modulo 256. Written
// so that the compiler runs it on vectors of bytes.
unsigned loud_readings(const unsigned char* bytes, std::size_t count)
{
    unsigned char as_signed = 0;
    unsigned char as_unsigned = 0;
    for (std::size_t i = 0; i < count; ++i) {
        as_signed |= static_cast<unsigned char>(bytes[i] + 16U) & 0xE0U;
        as_unsigned |= static_cast<unsigned char>(bytes[i] + 0x90U) & 0xE0U;
    }
    return (as_signed != 0 ? 1U << SIGNED : 0U) | (as_unsigned != 0 ? 1U << UNSIGNED : 0U);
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
        state.sector_loud = state.kept[k].loud;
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
    Chunks chunks;
    while (state.next_pair < end) {
        const unsigned long long candidate = next_candidate(state);
        if (candidate <= state.next_pair) {
            reach_and_keep(state, candidate);
            continue;
        }
        const unsigned long long stop = min_of(candidate, end);
        const auto last = static_cast<std::size_t>(stop - start);
        const auto from = static_cast<std::size_t>(state.next_pair - start);
        state.sector_loud |= loud_readings(window + from, last - from);
        count_stretch(state.counts, chunks, window, size, from, last);
        state.next_pair = stop;
    }
}

} // namespace detector
