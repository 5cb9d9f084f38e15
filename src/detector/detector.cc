// The detector's passes: each piece joined to the bytes kept from the last,
// scanned, and each pass ended at the file's end.

#include "detector/detector_parts.h"
#include "shared/min_max.h"

#include <cstddef>

using namespace detector;

namespace {

constexpr std::size_t HEAD = 2 * std::size_t{SIDE}; // bytes of a piece joined to the kept tail

void keep_tail(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    const std::size_t keep = sizeof state.tail;
    const std::size_t from = count > keep ? count - keep : 0;
    state.tail_length = 0;
    for (std::size_t i = from; i < count; ++i)
        state.tail[state.tail_length++] = bytes[i];
}

// What the first pass leaves for the others: the totals, and whether a cut
// inside the file fits better than none. It does when the excess at some
// candidate lies past the tolerance from its value at both ends (0 before
// byte 0).
void end_first_pass(DetectorState& state)
{
    state.total = state.counts;
    state.final_excess = excess(state.counts);
    weigh_end_cuts(state);
    const long long lowest = state.lowest_excess;
    const long long highest = state.highest_excess;
    const long long last = state.final_excess;
    state.inside[UNSIGNED_THEN_SIGNED] = lowest + TOLERANCE < 0 && lowest + TOLERANCE < last;
    state.inside[SIGNED_THEN_UNSIGNED] = highest - TOLERANCE > 0 && highest - TOLERANCE > last;
}

// Each pass starts as the first did; what the first found stays.
void restart(DetectorState& state)
{
    ++state.pass;
    state.fed = 0;
    state.tail_length = 0;
    state.next_pair = 0;
    state.counts = {};
    state.sector_loud = 0;
    state.next_page = PAGE;
    state.next_block = BLOCK;
    state.next_sector = SECTOR;
}

} // namespace

void detector_start(DetectorState& state, unsigned long long length)
{
    CandidateCounts* const kept = state.kept;
    const std::size_t kept_room = state.kept_room;
    state = {};
    state.kept = kept;
    state.kept_room = kept_room;
    state.length = length;
    state.next_page = PAGE;
    state.next_block = BLOCK;
    state.next_sector = SECTOR;
    // Byte 0 is a candidate before the end, with a change after it unless
    // the file is one run.
    widen(state.before_trail, 0);
}

void detector_feed(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    if (count == 0)
        return;
    if (state.pass == 0) {
        note_runs(state, bytes, count);
        note_quiet(state, bytes, count);
        keep_end_bytes(state, bytes, count);
        nibbles_feed(state.nibbles, state.fed, bytes, count);
        wide_samples_feed(state.wide, bytes, count);
    }
    state.piece = bytes;
    state.piece_start = state.fed;
    state.piece_count = count;
    // First the pairs that need the bytes kept from before: the kept tail
    // and the start of this piece, side by side.
    // Zeroed, so that the analyzer sees no byte past size read unwritten.
    unsigned char joined[sizeof state.tail + HEAD] = {};
    const std::size_t head = min_of<std::size_t>(count, HEAD);
    std::size_t size = 0;
    for (unsigned i = 0; i < state.tail_length; ++i)
        joined[size++] = state.tail[i];
    for (std::size_t i = 0; i < head; ++i)
        joined[size++] = bytes[i];
    const unsigned long long joined_start = state.fed - state.tail_length;
    const unsigned long long joined_end = joined_start + size;
    if (joined_end > SIDE)
        scan(state, joined, size, joined_start, joined_end - SIDE);
    // Then the rest straight from the piece: from here on each pair has its
    // SIDE - 1 bytes before it inside the piece.
    if (count > head)
        scan(state, bytes, count, state.fed, state.fed + count - SIDE);
    if (count >= sizeof state.tail)
        keep_tail(state, bytes, count);
    else
        keep_tail(state, joined, size);
    state.piece = nullptr;
    state.fed += count;
}

bool detector_end_pass(DetectorState& state)
{
    if (state.fed != state.length)
        state.fed_wrong = true;
    // The last pairs, whose later side the file's end cuts short.
    const unsigned long long end = state.fed;
    if (end > 1)
        scan(state, state.tail, state.tail_length, end - state.tail_length, end - 1);
    while (next_candidate(state) < end)
        reach_and_keep(state, next_candidate(state));
    reach_and_keep(state, end);

    if (state.pass == 0)
        end_first_pass(state);
    else
        close_spans(state);
    bool again = wants_another_pass(state);
    restart(state);
    // Where the first pass kept what the next one needs, that pass is
    // worked out here and ends as a pass over the file would.
    while (again) {
        reach_candidate(state, 0);
        if (!replay_pass(state))
            return true;
        close_spans(state);
        again = wants_another_pass(state);
        restart(state);
    }
    return false;
}

void detector_keep_counts(DetectorState& state, CandidateCounts* room, std::size_t entries)
{
    state.kept = room;
    state.kept_room = entries;
}

const PassageCounts& detector_counts(const DetectorState& state)
{
    return state.total;
}
