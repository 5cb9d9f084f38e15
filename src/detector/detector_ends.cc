// The file's two ends: a cut inside silence there shows nowhere in the
// passages, so the runs of one value and the quiet stretches that open and
// close the file are kept, and the cuts inside them are weighed apart.

#include "detector/detector_parts.h"

#include <cstddef>

namespace detector {

namespace {

// The silence of a reading: one byte value within 4 of its zero.
bool silent(unsigned char byte, unsigned reading)
{
    return distance(sample(byte, reading == SIGNED ? 0 : 0x80)) <= 4;
}

// The bit for a byte that lies within 4 of a reading's zero, or 0.
unsigned quiet_bit(unsigned char byte, unsigned reading)
{
    const unsigned value = (byte ^ (reading == SIGNED ? 0U : 0x80U)) + 4U;
    return (value & 0xFFU) < 8 ? 1U << (value & 0xFFU) : 0U;
}

// Whether the values of a quiet end make it that reading's silence: one
// value, or three or more.
bool quiet_enough(unsigned char values)
{
    unsigned count = 0;
    for (unsigned v = values; v != 0; v &= v - 1)
        ++count;
    return count == 1 || count >= 3;
}

// Whether the sound next to a run of silence at either end of the file
// starts near it. A level clipped at a rail of the other form, converted,
// is one form's silence too; but the sound beside it then jumps from the
// other rail.
bool joins(unsigned char run, unsigned char next, unsigned reading, bool whole_file)
{
    const unsigned char flip = reading == SIGNED ? 0 : 0x80;
    int step = sample(run, flip) - sample(next, flip);
    if (step < 0)
        step = -step;
    return whole_file || step <= LOOSE_STEP;
}

// Whether one side of a cut agrees with the form being checked by its own
// passages: some strong or faint ones through that form's zero and none
// through the other's, or past a few against the faint decision. Sound of
// the other form, however quiet, would show that form's passages instead;
// a side with no passages at all agrees with neither.
bool side_agrees(unsigned long long strong, unsigned long long faint,
                 unsigned long long strong_against, unsigned long long faint_against)
{
    if (strong_against == 0 && faint_against == 0)
        return strong + faint > 0;
    return faint_decides(faint, faint_against);
}

// Whether the pair at p, p + 1 in a window of size bytes (its first the
// file's first when at_start) is a strong or faint passage through the
// zero of reading.
bool shows_at(const unsigned char* window, std::size_t p, std::size_t size, unsigned reading)
{
    const unsigned a = window[p];
    const unsigned b = window[p + 1];
    if (((a ^ b) & 0x80U) == 0 || ((a - b + LOOSE_STEP) & 0xFFU) > 2 * LOOSE_STEP)
        return false;
    PassageCounts one;
    count_passage(one, window, p, size);
    return one.strong[reading] + one.faint[reading] > 0;
}

// Whether a cut between bytes a and b, the one before it or the one after
// it converted, explains them better than sound of the reading does: the
// step from one to the other is larger than it would be with that byte
// turned back. A cut leaves the two sides about half the circle apart, and
// sound does not jump that far where it could have stepped smoothly.
bool is_break(unsigned char a, unsigned char b, unsigned reading, bool before_converted)
{
    const unsigned char flip = reading == SIGNED ? 0 : 0x80;
    const int x = sample(a, flip);
    const int y = sample(b, flip);
    const int step = x > y ? x - y : y - x;
    const int other = before_converted ? sample(a ^ 0x80U, flip) - y : x - sample(b ^ 0x80U, flip);
    return (other < 0 ? -other : other) < step && (other < 0 ? -other : other) <= 32;
}

// The first pair of a window that shows reading, from its start, or the
// window's size when none does.
std::size_t first_shown(const unsigned char* bytes, std::size_t count, unsigned reading)
{
    for (std::size_t p = 0; p + 1 < count; ++p)
        if (shows_at(bytes, p, count, reading))
            return p;
    return count;
}

// The last pair of a window that shows reading, or the window's size.
std::size_t last_shown(const unsigned char* bytes, std::size_t count, unsigned reading)
{
    for (std::size_t p = count - 1; p-- > 0;)
        if (shows_at(bytes, p, count, reading))
            return p;
    return count;
}

// How far from the zero the bytes of each kind of hushed end lie at most:
// 16 for a hush that sound may fade into, 32 for what a square at the
// other form's rails reads as, with its noise and its swell. Both are
// powers of two, for hushed_tail's test.
constexpr unsigned HUSH = 16;
constexpr unsigned SQUARE = 32;

// Whether a byte lies within `within` of a reading's zero: near the other
// reading's rails.
bool hushed(unsigned char byte, unsigned reading, unsigned within)
{
    return (((byte ^ (reading == SIGNED ? 0U : 0x80U)) + within) & 0xFFU) < 2 * within;
}

// Whether two bytes lie within 32 of each other around the circle once b
// is turned back. Where a hushed end meets the sound beside it this way,
// a cut there leaves the other form's square running on across the cut,
// though the step between its rails, taken straight, is too large for
// is_break.
bool joins_turned(unsigned char a, unsigned char b)
{
    const unsigned step = (a - (b ^ 0x80U) + 32U) & 0xFFU;
    return step <= 64;
}

// Whether a hushed end's edge, its byte at the edge and the sound's beside
// it, lie within 16 of each other: sound that fades into it or out of it.
// Where sound meets it with a jump instead, the jump may be where a square
// of the other form began, and a cut there leaves no break.
bool fades(unsigned char hushed_byte, unsigned char sound_byte, unsigned reading)
{
    const unsigned char flip = reading == SIGNED ? 0 : 0x80;
    const int step = sample(sound_byte, flip) - sample(hushed_byte, flip);
    return step >= -16 && step <= 16;
}

// Whether sound steps into or out of an end near this reading's rails by
// more than a loose step: as it would to the other form's pause, where
// clipped sound climbs to its rails.
bool jumps(unsigned char end_byte, unsigned char sound_byte, unsigned reading)
{
    const unsigned char flip = reading == SIGNED ? 0 : 0x80;
    const int step = sample(sound_byte, flip) - sample(end_byte, flip);
    return step < -LOOSE_STEP || step > LOOSE_STEP;
}

// Whether a cut at the first break fits a file wholly in reading: no pair
// before the break shows it. Or one at the edge of the opening stretch
// that may be a square at the rails: where that stretch, near this
// reading's zero, meets the sound after it as the other form's square
// would, running on across a cut; or where, near this reading's rails,
// the sound jumps out of it by more than a loose step, as it would out of
// the other form's pause.
// Past the bytes kept, the first sector with its evidence bounds where
// its first pair lies.
bool lead_cut_fits(const DetectorState& state, unsigned reading)
{
    const HushedEnds& square = state.square;
    const unsigned other = 1 - reading;
    if (square.lead_end[reading] > 0 &&
        joins_turned(square.lead_next[reading], square.lead_last[reading]))
        return true;
    if (square.lead_end[other] > 0 && !square.lead_open[other] &&
        jumps(square.lead_last[other], square.lead_next[other], reading))
        return true;
    if (!state.break_seen[reading])
        return false;
    const std::size_t p = first_shown(state.first_bytes, state.first_count, reading);
    if (p < state.first_count)
        return state.first_break[reading] <= p;
    return state.first_evidence_end[reading] == 0 ||
           state.first_break[reading] < state.first_evidence_end[reading];
}

// The same at the file's end: no pair after the last break shows it, or
// the closing stretch meets the sound before it turned, or is near this
// reading's rails and the sound jumps into it by more than a loose step.
bool trail_cut_fits(const DetectorState& state, unsigned reading)
{
    const HushedEnds& square = state.square;
    const unsigned other = 1 - reading;
    if (square.trail_start[reading] > 0 && square.trail_start[reading] < state.length &&
        joins_turned(square.trail_before[reading], square.trail_first[reading]))
        return true;
    if (square.trail_start[other] > 0 && square.trail_start[other] < state.length &&
        jumps(square.trail_first[other], square.trail_before[other], reading))
        return true;
    if (!state.last_break_seen[reading])
        return false;
    constexpr unsigned KEPT = sizeof state.last_bytes;
    unsigned char last[KEPT] = {};
    const unsigned from = state.last_count < KEPT ? 0 : state.last_at;
    for (unsigned i = 0; i < state.last_count; ++i)
        last[i] = state.last_bytes[(from + i) % KEPT];
    const std::size_t p = last_shown(last, state.last_count, reading);
    if (p < state.last_count)
        return state.last_break[reading] >= state.length - state.last_count + p + 2;
    return state.first_evidence_end[reading] == 0 ||
           state.last_break[reading] > state.last_evidence_start[reading];
}

} // namespace

namespace {

// The byte at offset, from the piece being fed or the bytes kept before
// it; false when neither holds it.
bool byte_at(const DetectorState& state, unsigned long long offset, unsigned char& byte)
{
    if (state.piece != nullptr && offset >= state.piece_start &&
        offset - state.piece_start < state.piece_count) {
        byte = state.piece[offset - state.piece_start];
        return true;
    }
    const unsigned long long kept_start = state.fed - state.tail_length;
    if (offset >= kept_start && offset < state.fed) {
        byte = state.tail[offset - kept_start];
        return true;
    }
    return false;
}

// Whether the edge before offset is a break in reading, either side of it
// converted. An edge whose bytes are not at hand counts as one; the edges
// are weighed as the sectors end, when both bytes have been fed.
bool edge_breaks(const DetectorState& state, unsigned long long offset, unsigned reading)
{
    if (offset == 0 || offset >= state.length)
        return false;
    unsigned char a = 0;
    unsigned char b = 0;
    if (!byte_at(state, offset - 1, a) || !byte_at(state, offset, b))
        return true;
    return is_break(a, b, reading, true) || is_break(a, b, reading, false);
}

// The pairs looked at together when looking for a break: a stretch with
// none is passed over at once.
constexpr std::size_t BREAK_STRETCH = 64;

// Whether any pair (bytes[i - 1], bytes[i]) for i from first up to last
// might be a break: is_break's first test alone (turned back, one byte
// lies within 32 of the other), without a branch per pair. Modulo 256,
// turning back either byte in either reading moves the step by 128 alike,
// so one test serves all four; and it is tested on the bytes so, that the
// compiler runs it on vectors of bytes. The wrap lets a few more pairs
// through (steps of 224 or more), never fewer. False means none is; true
// only that one may be, for is_break to tell.
bool may_break(const unsigned char* bytes, std::size_t first, std::size_t last)
{
    unsigned char near = 0;
    for (std::size_t i = first; i < last; ++i) {
        const auto step = static_cast<unsigned char>(bytes[i - 1] - bytes[i] + 0x80U + 32U);
        near |= step <= 64 ? 1 : 0;
    }
    return near != 0;
}

// The first pair from first up to last that is a break in reading, or last.
std::size_t first_break_in(const unsigned char* bytes, std::size_t first, std::size_t last,
                           unsigned reading)
{
    for (std::size_t from = first; from < last; from += BREAK_STRETCH) {
        const std::size_t to = last - from < BREAK_STRETCH ? last : from + BREAK_STRETCH;
        if (!may_break(bytes, from, to))
            continue;
        for (std::size_t i = from; i < to; ++i)
            if (is_break(bytes[i - 1], bytes[i], reading, true))
                return i;
    }
    return last;
}

// For each reading, the last pair from first up to last that is a break
// in it (its later byte turned), or last: both found in one pass back.
void last_breaks_in(const unsigned char* bytes, std::size_t first, std::size_t last,
                    std::size_t (&at)[2])
{
    at[SIGNED] = at[UNSIGNED] = last;
    for (std::size_t to = last; to > first && (at[SIGNED] == last || at[UNSIGNED] == last);) {
        const std::size_t from = to - first < BREAK_STRETCH ? first : to - BREAK_STRETCH;
        if (may_break(bytes, from, to)) {
            for (unsigned reading = 0; reading < 2; ++reading) {
                for (std::size_t i = to; at[reading] == last && i-- > from;)
                    if (is_break(bytes[i - 1], bytes[i], reading, false))
                        at[reading] = i;
            }
        }
        to = from;
    }
}

} // namespace

// A stretch from low to high that may have been left converted unseen: no
// whole answer in that reading, and no span that leaves it out.
void note_hidden_cut(DetectorState& state, unsigned reading, unsigned long long low,
                     unsigned long long high)
{
    if (!state.bare_break[SIGNED] && !state.bare_break[UNSIGNED])
        state.hidden_low = low;
    state.bare_break[reading] = true;
    state.hidden_high = high;
}

// The sector ending at end, plain when it shows neither reading by
// itself. A power cut that left a run of sectors converted leaves, where
// the run meets sound that was not, a break at each of its two ends (or the
// file's end): the sectors between show the other reading by themselves
// unless every one of them is plain. So two breaks at the edges of one run
// of plain sectors keep the reading's whole answer back; one alone is a
// join in the sound, which a long file holds by chance now and then. The
// run's start edge was weighed when the sector before it ended.
void note_plain_sector(DetectorState& state, unsigned long long end, bool plain)
{
    const unsigned long long start = (end - 1) & ~(SECTOR - 1);
    for (unsigned reading = 0; reading < 2; ++reading) {
        const bool at_end = edge_breaks(state, end, reading);
        if (plain && !state.last_plain) {
            // The file's start stands for a break, marked by offset 0: no
            // edge inside the file lies there.
            state.run_break[reading] = start == 0 || state.edge_break[reading];
            state.run_break_at[reading] = start;
        }
        // The file's end stands for a break too, but not with its start
        // alone: a file converted whole is the other form, not a cut.
        const bool closes = at_end || (end == state.length && state.run_break_at[reading] > 0);
        if (plain && closes) {
            if (state.run_break[reading])
                note_hidden_cut(state, reading, state.run_break_at[reading], end);
            state.run_break[reading] = true;
            state.run_break_at[reading] = end;
        }
        state.edge_break[reading] = at_end;
    }
    state.last_plain = plain;
}

// A block end inside the file: a run stopped there leaves the bytes up to
// the next sector's edge in the old form, too few to show it, but a break
// at the block end.
void note_block_edge(DetectorState& state, unsigned long long offset)
{
    for (unsigned reading = 0; reading < 2; ++reading)
        if (edge_breaks(state, offset, reading))
            note_hidden_cut(state, reading, offset, offset + SECTOR);
}

// Keeps the file's first bytes and the last ones fed so far, and notes the
// first and the last break, the one between this piece and the last too.
void keep_end_bytes(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    constexpr unsigned KEPT = sizeof state.last_bytes;
    const bool joined = state.fed > 0;
    const unsigned char before = joined ? state.tail[state.tail_length - 1] : 0;
    // The pair across the pieces' join first, then the piece's own pairs.
    std::size_t last_at[2] = {count, count};
    if (count > 1)
        last_breaks_in(bytes, 1, count, last_at);
    for (unsigned reading = 0; reading < 2; ++reading) {
        if (!state.break_seen[reading] && joined && count > 0 &&
            is_break(before, bytes[0], reading, true)) {
            state.break_seen[reading] = true;
            state.first_break[reading] = state.fed;
        }
        if (!state.break_seen[reading]) {
            const std::size_t at = first_break_in(bytes, 1, count, reading);
            if (at < count) {
                state.break_seen[reading] = true;
                state.first_break[reading] = state.fed + at;
            }
        }
        std::size_t last = last_at[reading];
        if (last == count && joined && count > 0 && is_break(before, bytes[0], reading, false))
            last = 0;
        if (last < count) {
            state.last_break_seen[reading] = true;
            state.last_break[reading] = state.fed + last;
        }
    }
    for (std::size_t i = 0; state.first_count < KEPT && i < count; ++i)
        state.first_bytes[state.first_count++] = bytes[i];
    const std::size_t from = count > KEPT ? count - KEPT : 0;
    for (std::size_t i = from; i < count; ++i) {
        state.last_bytes[state.last_at] = bytes[i];
        state.last_at = (state.last_at + 1) % KEPT;
        if (state.last_count < KEPT)
            ++state.last_count;
    }
}

// At the first pass's end: whether a cut at a break near either end of
// the file fits each reading's whole answer.
void weigh_end_cuts(DetectorState& state)
{
    for (unsigned reading = 0; reading < 2; ++reading)
        state.end_doubt[reading] = lead_cut_fits(state, reading) ||
                                   trail_cut_fits(state, reading) || state.bare_break[reading];
}

// Whether the sound beside each of a reading's ends fades into it.
bool lead_fades(const HushedEnds& ends, unsigned reading)
{
    return fades(ends.lead_last[reading], ends.lead_next[reading], reading);
}

bool trail_fades(const HushedEnds& ends, unsigned reading)
{
    return fades(ends.trail_first[reading], ends.trail_before[reading], reading);
}

// Whether a cut at offset, with the strong excess here before it, is ruled
// out for a file wholly in the reading being checked: the strong passages
// on one side cost more than the tolerance, or the faint ones there decide
// that side's form. Cuts inside that form's silence at the file's ends are
// left alone, as in the first pass.
void check_cut(DetectorState& state, unsigned long long offset, long long here)
{
    const unsigned r = state.whole_reading;
    const unsigned other = 1 - r;
    const PassageCounts& before = state.counts;
    const PassageCounts& total = state.total;
    const long long last = state.final_excess;
    // A cut inside a hushed end that sound fades into leaves a break, which
    // the first pass found none of (see weigh_end_cuts).
    const bool in_lead = state.hush.lead_open[r] ||
                         (offset < state.hush.lead_end[r] && lead_fades(state.hush, r)) ||
                         ((state.quiet_lead_open[r] || offset <= state.quiet_lead_end[r]) &&
                          quiet_enough(state.quiet_lead_values[r]) &&
                          joins(0, state.quiet_lead_next[r] ^ (r == SIGNED ? 0 : 0x80), SIGNED,
                                state.quiet_lead_open[r]));
    if (offset > 0 && !in_lead) {
        const bool strong = r == SIGNED ? here > TOLERANCE : here < -TOLERANCE;
        if (!strong && !side_agrees(before.strong[r], before.faint[r], before.strong[other],
                                    before.faint[other]))
            state.whole_holds = false;
    }
    const bool in_trail =
        (offset > state.hush.trail_start[r] && trail_fades(state.hush, r)) ||
        (offset >= state.quiet_trail_start[r] && quiet_enough(state.quiet_trail_values[r]) &&
         joins(0, state.quiet_trail_before[r] ^ (r == SIGNED ? 0 : 0x80), SIGNED,
               state.quiet_trail_start[r] == 0));
    if (offset < state.length && !in_trail) {
        const bool strong = r == SIGNED ? here < last - TOLERANCE : here > last + TOLERANCE;
        if (!strong &&
            !side_agrees(total.strong[r] - before.strong[r], total.faint[r] - before.faint[r],
                         total.strong[other] - before.strong[other],
                         total.faint[other] - before.faint[other]))
            state.whole_holds = false;
    }
}

// Notes the runs of one byte value that open and close the file; the
// candidates in the closing run so far have a change after them now.
void note_runs(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    if (state.fed == 0) {
        state.lead_value = bytes[0];
        state.trail_value = bytes[0];
    }
    if (state.lead_open) {
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] != state.lead_value) {
                state.lead_open = false;
                state.lead_end = state.fed + i;
                state.lead_next = bytes[i];
                break;
            }
        }
    }
    std::size_t run = count;
    while (run > 0 && bytes[run - 1] == bytes[count - 1])
        --run;
    if (run > 0 || bytes[count - 1] != state.trail_value) {
        state.trail_start = state.fed + run;
        if (run > 0)
            state.trail_before = bytes[run - 1];
        state.trail_value = bytes[count - 1];
        merge(state.before_trail, state.in_trail);
        state.in_trail = {};
    }
}

namespace {

// Where the run of hushed bytes that ends a piece of count bytes begins.
// A quiet piece may be hushed from end to end, so the bytes are looked at
// 64 at a time first, in a loop the compiler runs on vectors.
std::size_t hushed_tail(const unsigned char* bytes, std::size_t count, unsigned reading,
                        unsigned within)
{
    const unsigned shift = reading == SIGNED ? within : within + 0x80U;
    const auto far = static_cast<unsigned char>(~(2 * within - 1));
    std::size_t to = count;
    while (to > 0) {
        const std::size_t from = to >= 64 ? to - 64 : 0;
        unsigned char loud = 0;
        for (std::size_t i = from; i < to; ++i)
            loud |= static_cast<unsigned char>(bytes[i] + shift) & far;
        if (loud != 0)
            break;
        to = from;
    }
    while (to > 0 && hushed(bytes[to - 1], reading, within))
        --to;
    return to;
}

// Notes the hushed ends within `within` of a reading's zero, in a piece
// whose bytes before it ended with before (when some were fed).
void note_hushed(HushedEnds& ends, unsigned reading, unsigned within, const unsigned char* bytes,
                 std::size_t count, unsigned long long fed, unsigned char before)
{
    for (std::size_t i = 0; ends.lead_open[reading] && i < count; ++i) {
        if (!hushed(bytes[i], reading, within)) {
            ends.lead_open[reading] = false;
            ends.lead_end[reading] = fed + i;
            ends.lead_next[reading] = bytes[i];
            if (i > 0 || fed > 0)
                ends.lead_last[reading] = i > 0 ? bytes[i - 1] : before;
        }
    }
    const std::size_t hush = hushed_tail(bytes, count, reading, within);
    if (hush > 0) {
        ends.trail_start[reading] = fed + hush;
        ends.trail_before[reading] = bytes[hush - 1];
        if (hush < count)
            ends.trail_first[reading] = bytes[hush];
    } else if (ends.trail_start[reading] == fed) {
        ends.trail_first[reading] = bytes[0];
    }
}

} // namespace

// Notes, for each reading, the quiet and the hushed stretches that open and
// close the file.
void note_quiet(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    const unsigned char before = state.fed > 0 ? state.tail[state.tail_length - 1] : 0;
    for (unsigned reading = 0; reading < 2; ++reading) {
        note_hushed(state.hush, reading, HUSH, bytes, count, state.fed, before);
        note_hushed(state.square, reading, SQUARE, bytes, count, state.fed, before);
        for (std::size_t i = 0; state.quiet_lead_open[reading] && i < count; ++i) {
            const unsigned bit = quiet_bit(bytes[i], reading);
            if (bit == 0) {
                state.quiet_lead_open[reading] = false;
                state.quiet_lead_end[reading] = state.fed + i;
                state.quiet_lead_next[reading] = bytes[i];
            }
            state.quiet_lead_values[reading] |= static_cast<unsigned char>(bit);
        }
        unsigned values = 0;
        std::size_t run = count;
        for (; run > 0; --run) {
            const unsigned bit = quiet_bit(bytes[run - 1], reading);
            if (bit == 0)
                break;
            values |= bit;
        }
        if (run > 0) {
            state.quiet_trail_start[reading] = state.fed + run;
            state.quiet_trail_before[reading] = bytes[run - 1];
            state.quiet_trail_values[reading] = 0;
        }
        state.quiet_trail_values[reading] |= static_cast<unsigned char>(values);
    }
}

// Whether the strong passages alone rule out every cut for a file wholly
// in one reading: every cut after byte 0 and every cut before the end costs
// more than the tolerance, but for cuts inside that form's silence at
// either end.
bool no_cut_fits(const DetectorState& state, unsigned reading)
{
    ExcessRange start = state.after_lead;
    if (!silent(state.lead_value, reading) ||
        !joins(state.lead_value, state.lead_next, reading, state.lead_open))
        merge(start, state.in_lead);
    ExcessRange end = state.before_trail;
    if (!silent(state.trail_value, reading) ||
        !joins(state.trail_value, state.trail_before, reading, state.trail_start == 0))
        merge(end, state.in_trail);
    const long long last = state.final_excess;
    return reading == SIGNED ? start.low > TOLERANCE && end.high < last - TOLERANCE
                             : start.high < -TOLERANCE && end.low > last + TOLERANCE;
}

} // namespace detector
