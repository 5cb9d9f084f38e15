#include "detector.h"

// The 256 byte values form a circle. Signed silence lies between 0xFF and
// 0x00, unsigned silence between 0x7F and 0x80: converting swaps the two
// points. Sound passes smoothly through its own zero all the time and
// almost never through the other point, where it would have to wrap past
// the rails instead of clipping at them. So smooth passages through one
// reading's zero are evidence for that form, and any passage through the
// other reading's zero is evidence against it.
//
// Everything here is integer arithmetic with no 64-bit division, so that
// the same code runs on DOS without a support library.

namespace {

constexpr unsigned long long PAGE = 4096;           // a cut-off write-back leaves whole pages
constexpr unsigned long long BLOCK = 65535;         // zurpa converts a block at a time
constexpr unsigned SIDE = 16;                       // most samples looked at on each side
constexpr std::size_t HEAD = 2 * std::size_t{SIDE}; // bytes of a piece joined to the kept tail
// A strong passage: a step of at most 48, at least 2 samples each side moving
// away from zero, the weaker side reaching 4 and at least the step (which a
// two-level square never does), and each side clear of the other reading's
// rails (clear_of_rails). With the clearance, a reach of 8 bought nothing
// on the corpora and cost quiet clips their verdicts.
constexpr int STRONG_STEP = 48;
constexpr int STRONG_REACH = 4;
// A loose passage: a step of at most 64, each side reaching 4.
constexpr int LOOSE_STEP = 64;
constexpr int LOOSE_REACH = 4;
// A faint passage: the sound of a quiet page. A step of at most 16, each
// side reaching 2, and a slope on one side (a square has none). Read the
// other way, it is a jump across the wrap point, which sound never makes.
constexpr int FAINT_STEP = 16;
constexpr int FAINT_REACH = 2;
// A cut whose cost is within this many passages of the best one fits as
// well: a stray passage or two must not pin a boundary to one page.
constexpr long long TOLERANCE = 2;
constexpr unsigned SIGNED = 0;
constexpr unsigned UNSIGNED = 1;

// The sample a byte holds in one reading: as signed (flip 0) or as
// unsigned (flip 0x80, then the same signed value less 128).
int sample(unsigned char byte, unsigned char flip)
{
    return static_cast<signed char>(static_cast<unsigned char>(byte ^ flip));
}

// How far a sample lies from the reading's zero, which sits between -1 and
// 0: both of those are 1 away.
int distance(int value)
{
    return value >= 0 ? value + 1 : -value;
}

// A byte's distance from a reading's zero once the reading's flip is
// applied: 0x00 to 0x7F lie 1 to 128 above it, 0x80 to 0xFF 128 to 1 below.
int byte_distance(unsigned char flipped)
{
    return flipped < 0x80 ? flipped + 1 : 256 - flipped;
}

// One side of a passage: it runs away from zero for up to count samples
// at p, p + stride, ..., while they keep the sign bit given and do not
// come closer to zero. Its loose reach takes any move; its strong one ends
// at the first move larger than a strong step, so that a jump between
// rails is no smooth passage. Moving away, each move is the growth of the
// distance.
struct Side {
    int reach;
    int smooth_reach;
    unsigned smooth_samples;
};

Side run_side(const unsigned char* p, std::ptrdiff_t stride, std::size_t count, unsigned char flip,
              unsigned char sign, int first)
{
    Side side = {first, first, 1};
    std::size_t k = 0;
    for (; k < count; ++k, p += stride) {
        const auto flipped = static_cast<unsigned char>(*p ^ flip);
        const int d = byte_distance(flipped);
        if (((flipped ^ sign) & 0x80) != 0 || d < side.reach)
            return side;
        const bool smooth = d - side.reach <= STRONG_STEP;
        side.reach = d;
        if (!smooth) {
            ++k;
            p += stride;
            break;
        }
        side.smooth_reach = d;
        ++side.smooth_samples;
    }
    for (; k < count; ++k, p += stride) {
        const auto flipped = static_cast<unsigned char>(*p ^ flip);
        const int d = byte_distance(flipped);
        if (((flipped ^ sign) & 0x80) != 0 || d < side.reach)
            break;
        side.reach = d;
    }
    return side;
}

// Whether a side's loose reach comes to a loose passage's: the same run
// as run_side's, ended as soon as it does.
bool reaches(const unsigned char* p, std::ptrdiff_t stride, std::size_t count, unsigned char flip,
             unsigned char sign, int first)
{
    int reach = first;
    for (std::size_t k = 0; reach < LOOSE_REACH && k < count; ++k, p += stride) {
        const auto flipped = static_cast<unsigned char>(*p ^ flip);
        const int d = byte_distance(flipped);
        if (((flipped ^ sign) & 0x80) != 0 || d < reach)
            break;
        reach = d;
    }
    return reach >= LOOSE_REACH;
}

// Whether the sample next to a passage's, at p if there is room, moves
// smoothly away from zero: a strong passage needs it on both sides.
bool moves_smoothly(const unsigned char* p, std::size_t room, unsigned char flip,
                    unsigned char crossing, int first)
{
    if (room == 0)
        return false;
    const auto flipped = static_cast<unsigned char>(*p ^ flip);
    const int d = byte_distance(flipped);
    return ((flipped ^ crossing) & 0x80) == 0 && d >= first && d - first <= STRONG_STEP;
}

// Whether a side keeps clear of the other reading's rails: the two samples
// past the crossing byte, at p and p + stride, keep the crossing's sign and
// lie more than 1 from zero. Sound of the other form driven into clipping
// jumps from rail to rail and rings or dithers there between jumps: read
// this way, each jump is a small step through zero whose sides fall back
// to zero, or over it, within a sample or two.
bool clear_of_rails(const unsigned char* p, std::ptrdiff_t stride, std::size_t room,
                    unsigned char flip, unsigned char crossing)
{
    // Folded to the crossing's side, the byte must lie in 0x01 to 0x7F.
    const auto fold = static_cast<unsigned char>(flip ^ ((crossing & 0x80) != 0 ? 0xFF : 0x00));
    const auto a = static_cast<unsigned char>(p[0] ^ fold);
    return room >= 2 && static_cast<unsigned char>(a - 1) < 0x7F &&
           static_cast<unsigned char>((p[stride] ^ fold) - 1) < 0x7F;
}

// Looks at the pair window[i], window[i + 1], whose top bits differ and
// which lie at most a loose step apart around the circle, so that one of
// the two readings passes through its zero there. The window holds every
// byte the passage may look at: up to SIDE - 1 before i, unless the window
// starts at the file's start, and up to SIDE after i, unless it ends at
// the file's end.
void count_passage(PassageCounts& counts, const unsigned char* window, std::size_t i,
                   std::size_t size)
{
    int step = sample(window[i], 0) - sample(window[i + 1], 0);
    if (step < 0)
        step = -step;
    // The top bits differ, so the two readings' steps add up to 256.
    unsigned reading = SIGNED;
    unsigned char flip = 0;
    if (step > LOOSE_STEP) {
        step = 256 - step;
        reading = UNSIGNED;
        flip = 0x80;
    }

    const auto before = static_cast<unsigned char>(window[i] ^ flip);
    const auto after = static_cast<unsigned char>(window[i + 1] ^ flip);
    const std::size_t room_before = i < SIDE - 1 ? i : SIDE - 1;
    const std::size_t left_after = size - (i + 2);
    const std::size_t room_after = left_after < SIDE - 1 ? left_after : SIDE - 1;
    const int first[2] = {byte_distance(before), byte_distance(after)};
    // Most pairs in noise can only be loose passages: the step is too large
    // for a faint one, and a strong one needs each side's next sample to
    // move smoothly away from zero. Those need only the loose reach.
    if (step > FAINT_STEP &&
        (step > STRONG_STEP ||
         !moves_smoothly(window + i - 1, room_before, flip, before, first[0]) ||
         !moves_smoothly(window + i + 2, room_after, flip, after, first[1]))) {
        if (reaches(window + i - 1, -1, room_before, flip, before & 0x80, first[0]) &&
            reaches(window + i + 2, 1, room_after, flip, after & 0x80, first[1]))
            ++counts.loose[reading];
        return;
    }
    const Side sides[2] = {run_side(window + i - 1, -1, room_before, flip, before & 0x80, first[0]),
                           run_side(window + i + 2, 1, room_after, flip, after & 0x80, first[1])};

    const int weaker = sides[0].reach < sides[1].reach ? sides[0].reach : sides[1].reach;
    if (step <= FAINT_STEP && weaker >= FAINT_REACH &&
        (sides[0].smooth_reach > first[0] || sides[1].smooth_reach > first[1]))
        ++counts.faint[reading];
    if (weaker < LOOSE_REACH)
        return;
    ++counts.loose[reading];
    const int smooth_weaker = sides[0].smooth_reach < sides[1].smooth_reach ? sides[0].smooth_reach
                                                                            : sides[1].smooth_reach;
    if (step <= STRONG_STEP && sides[0].smooth_samples >= 2 && sides[1].smooth_samples >= 2 &&
        smooth_weaker >= STRONG_REACH && smooth_weaker >= step &&
        clear_of_rails(window + i - 1, -1, room_before, flip, before) &&
        clear_of_rails(window + i + 2, 1, room_after, flip, after))
        ++counts.strong[reading];
}

long long excess(const PassageCounts& counts)
{
    return static_cast<long long>(counts.strong[SIGNED]) -
           static_cast<long long>(counts.strong[UNSIGNED]);
}

void widen(ExcessRange& range, long long value)
{
    if (range.low > range.high) {
        range.low = value;
        range.high = value;
    } else if (value < range.low) {
        range.low = value;
    } else if (value > range.high) {
        range.high = value;
    }
}

void merge(ExcessRange& range, const ExcessRange& other)
{
    if (other.low <= other.high) {
        widen(range, other.low);
        widen(range, other.high);
    }
}

// The decision for one part of the file: support is the strong passages
// through its form's zero, against the loose ones through the other's.
// Against may be at most 5 % of support, and a sign test must reject, at
// 1e-3, that each event is as likely either way.
bool decides(unsigned long long support, unsigned long long against)
{
    if (against * 20 > support)
        return false;
    // The fewest events with `against` of them against that the sign test
    // passes: the least n with sum(C(n, i), i <= against) <= 2^n / 1000.
    static constexpr unsigned char fewest_events[] = {10, 14, 18, 21, 24, 27, 30, 33};
    constexpr unsigned listed = sizeof fewest_events;
    if (against < listed)
        return support + against >= fewest_events[against];
    // Past the list the 5 % rule alone asks for 21 events per one against,
    // far more than the sign test's next entries (about 3 more each).
    return true;
}

// The silence of a reading: one byte value within 4 of its zero.
bool silent(unsigned char byte, unsigned reading)
{
    return distance(sample(byte, reading == SIGNED ? 0 : 0x80)) <= 4;
}

// The decision for a quiet part by its faint passages. Quiet sound of one
// form never shows the other's: that would take jumps between its rails.
// So a few with none against suffice; any against asks the full decision.
constexpr unsigned long long FAINT_FEWEST = 5;

bool faint_decides(unsigned long long support, unsigned long long against)
{
    return against == 0 ? support >= FAINT_FEWEST : decides(support, against);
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
    const bool in_lead = (state.quiet_lead_open[r] || offset <= state.quiet_lead_end[r]) &&
                         quiet_enough(state.quiet_lead_values[r]) &&
                         joins(0, state.quiet_lead_next[r] ^ (r == SIGNED ? 0 : 0x80), SIGNED,
                               state.quiet_lead_open[r]);
    if (offset > 0 && !in_lead) {
        const bool strong = r == SIGNED ? here > TOLERANCE : here < -TOLERANCE;
        if (!strong && !faint_decides(before.faint[r], before.faint[other]))
            state.whole_holds = false;
    }
    const bool in_trail = offset >= state.quiet_trail_start[r] &&
                          quiet_enough(state.quiet_trail_values[r]) &&
                          joins(0, state.quiet_trail_before[r] ^ (r == SIGNED ? 0 : 0x80), SIGNED,
                                state.quiet_trail_start[r] == 0);
    if (offset < state.length && !in_trail) {
        const bool strong = r == SIGNED ? here < last - TOLERANCE : here > last + TOLERANCE;
        if (!strong && !faint_decides(total.faint[r] - before.faint[r],
                                      total.faint[other] - before.faint[other]))
            state.whole_holds = false;
    }
}

// Notes the form that the page ending at offset shows by itself, if any:
// the full decision over its own passages. Sound of one form never passes
// it for the other; a page that a power cut left converted among pages not
// converted does, wherever it lies.
void note_page(DetectorState& state, unsigned long long offset)
{
    const unsigned long long start = offset > PAGE ? (offset - 1) / PAGE * PAGE : 0;
    const PassageCounts& c = state.counts;
    for (unsigned reading = 0; reading < 2; ++reading) {
        const unsigned other = 1 - reading;
        if (!decides(c.strong[reading] - state.page_strong[reading],
                     c.loose[other] - state.page_loose[other]))
            continue;
        if (!state.page_shown[reading]) {
            state.page_shown[reading] = true;
            state.first_shown_end[reading] = offset;
        }
        state.last_shown_start[reading] = start;
        if (state.page_form != reading + 1) {
            state.form_changes += state.page_form != 0 ? 1U : 0U;
            state.page_form = reading + 1;
        }
    }
    for (unsigned reading = 0; reading < 2; ++reading) {
        state.page_strong[reading] = c.strong[reading];
        state.page_loose[reading] = c.loose[reading];
    }
}

// Whether the pages that show a form by themselves fit a file wholly in
// first, or first to low and second from high on.
bool pages_fit(const DetectorState& state, unsigned first, unsigned second, unsigned long long low,
               unsigned long long high)
{
    return !(state.page_shown[second] && state.first_shown_end[second] <= low) &&
           !(state.page_shown[first] && state.last_shown_start[first] >= high);
}

// Where a page or a block ends next.
unsigned long long next_candidate(const DetectorState& state)
{
    return state.next_page < state.next_block ? state.next_page : state.next_block;
}

// Every passage before the candidate at offset has been counted.
void reach_candidate(DetectorState& state, unsigned long long offset)
{
    const long long here = excess(state.counts);
    if (state.pass == 0) {
        if (here < state.lowest_excess)
            state.lowest_excess = here;
        if (here > state.highest_excess)
            state.highest_excess = here;
        if (offset > 0)
            widen(state.lead_open || offset <= state.lead_end ? state.in_lead : state.after_lead,
                  here);
        if (offset < state.length)
            widen(offset < state.trail_start ? state.before_trail : state.in_trail, here);
        const PassageCounts& c = state.counts;
        state.prefix_passes[UNSIGNED_THEN_SIGNED] = state.prefix_passes[UNSIGNED_THEN_SIGNED] ||
                                                    decides(c.strong[UNSIGNED], c.loose[SIGNED]);
        state.prefix_passes[SIGNED_THEN_UNSIGNED] = state.prefix_passes[SIGNED_THEN_UNSIGNED] ||
                                                    decides(c.strong[SIGNED], c.loose[UNSIGNED]);
    } else if (state.checking_whole) {
        check_cut(state, offset, here);
    } else {
        // A cut after an unsigned part costs the signed passages before
        // it and the unsigned ones after it, so the best cuts are where the
        // excess is lowest; the other order the other way round.
        bool fits[2] = {};
        fits[UNSIGNED_THEN_SIGNED] = here <= state.lowest_excess + TOLERANCE;
        fits[SIGNED_THEN_UNSIGNED] = here >= state.highest_excess - TOLERANCE;
        for (unsigned order = 0; order < 2; ++order) {
            if (!fits[order])
                continue;
            if (!state.found[order]) {
                state.found[order] = true;
                state.low[order] = offset;
                state.at_low[order] = state.counts;
            }
            state.high[order] = offset;
            state.at_high[order] = state.counts;
        }
    }

    const bool block_end = offset == state.next_block || offset == state.length;
    if (state.pass == 0 && block_end && offset > state.next_block - BLOCK) {
        // A block shows a form when flipping it would cost more than the
        // tolerance: a quiet block could hide a cut that nothing shows.
        const unsigned long long in_block[2] = {
            state.counts.strong[SIGNED] - state.block_strong[SIGNED],
            state.counts.strong[UNSIGNED] - state.block_strong[UNSIGNED]};
        for (unsigned reading = 0; reading < 2; ++reading) {
            const unsigned long long other = in_block[1 - reading];
            if (in_block[reading] <= other + TOLERANCE)
                state.blocks_show[reading] = false;
        }
        state.block_strong[SIGNED] = state.counts.strong[SIGNED];
        state.block_strong[UNSIGNED] = state.counts.strong[UNSIGNED];
    }
    const bool page_end = offset == state.next_page || offset == state.length;
    if (state.pass == 0 && page_end && offset > state.next_page - PAGE)
        note_page(state, offset);
    if (offset == state.next_page)
        state.next_page += PAGE;
    if (offset == state.next_block)
        state.next_block += BLOCK;
}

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

// Notes, for each reading, the quiet stretches that open and close the file.
void note_quiet(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    for (unsigned reading = 0; reading < 2; ++reading) {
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

void keep_tail(DetectorState& state, const unsigned char* bytes, std::size_t count)
{
    const std::size_t keep = sizeof state.tail;
    const std::size_t from = count > keep ? count - keep : 0;
    state.tail_length = 0;
    for (std::size_t i = from; i < count; ++i)
        state.tail[state.tail_length++] = bytes[i];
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

// The form passes the decision over the whole file, and every block shows it.
bool shows_throughout(const DetectorState& state, unsigned reading)
{
    const PassageCounts& total = state.total;
    return state.blocks_show[reading] && decides(total.strong[reading], total.loose[1 - reading]);
}

} // namespace

void detector_start(DetectorState& state, unsigned long long length)
{
    state = {};
    state.length = length;
    state.next_page = PAGE;
    state.next_block = BLOCK;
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
        nibbles_feed(state.nibbles, state.fed, bytes, count);
    }
    // First the pairs that need the bytes kept from before: the kept tail
    // and the start of this piece, side by side.
    // Zeroed, so that the analyzer sees no byte past size read unwritten.
    unsigned char joined[sizeof state.tail + HEAD] = {};
    const std::size_t head = count < HEAD ? count : HEAD;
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
        reach_candidate(state, next_candidate(state));
    reach_candidate(state, end);

    const unsigned pass = state.pass;
    if (pass == 0) {
        state.total = state.counts;
        state.final_excess = excess(state.counts);
        // A cut inside the file fits better than none when the excess at
        // some candidate lies past the tolerance from its value at both
        // ends (0 before byte 0).
        const long long lowest = state.lowest_excess;
        const long long highest = state.highest_excess;
        const long long last = state.final_excess;
        state.inside[UNSIGNED_THEN_SIGNED] = lowest + TOLERANCE < 0 && lowest + TOLERANCE < last;
        state.inside[SIGNED_THEN_UNSIGNED] = highest - TOLERANCE > 0 && highest - TOLERANCE > last;
    }
    // The second pass finds the span of a cut; it is needed only when the
    // part before it can pass the decision for some candidate.
    bool again =
        pass == 0 && !state.fed_wrong &&
        ((state.inside[UNSIGNED_THEN_SIGNED] && state.prefix_passes[UNSIGNED_THEN_SIGNED]) ||
         (state.inside[SIGNED_THEN_UNSIGNED] && state.prefix_passes[SIGNED_THEN_UNSIGNED]));
    if (pass == 0 && !state.fed_wrong && !state.inside[UNSIGNED_THEN_SIGNED] &&
        !state.inside[SIGNED_THEN_UNSIGNED]) {
        // A whole form the strong passages leave a cut open for: weigh the
        // open cuts by their faint passages in one more pass.
        for (unsigned reading = 0; reading < 2; ++reading) {
            if (shows_throughout(state, reading) && !no_cut_fits(state, reading)) {
                state.checking_whole = true;
                state.whole_reading = reading;
                again = true;
            }
            if (shows_throughout(state, reading))
                break;
        }
    }
    // Each pass starts as the first did; what the first found stays.
    state.pass = pass + 1;
    state.fed = 0;
    state.tail_length = 0;
    state.next_pair = 0;
    state.counts = {};
    state.next_page = PAGE;
    state.next_block = BLOCK;
    if (again)
        reach_candidate(state, 0);
    return again;
}

SampleVerdict detector_verdict(const DetectorState& state)
{
    SampleVerdict verdict;
    if (state.fed_wrong || state.pass == 0)
        return verdict;
    // 4-bit codes pass as a noisy signal now and then: no form is told.
    if (nibbles_alike(state.nibbles))
        return verdict;
    const PassageCounts& total = state.total;

    // Pages that show the two forms by themselves, turn and turn about more
    // than once: no one boundary explains them.
    if (state.form_changes >= 2) {
        verdict.form = SampleForm::mixed;
        return verdict;
    }

    if (state.inside[UNSIGNED_THEN_SIGNED] || state.inside[SIGNED_THEN_UNSIGNED]) {
        // Part-way: each side must pass the decision by itself, and only
        // one order may.
        bool passes[2] = {};
        for (unsigned order = 0; order < 2; ++order) {
            if (!state.inside[order] || !state.found[order])
                continue;
            const unsigned first = order == UNSIGNED_THEN_SIGNED ? UNSIGNED : SIGNED;
            const unsigned second = 1 - first;
            const PassageCounts& low = state.at_low[order];
            const PassageCounts& high = state.at_high[order];
            passes[order] = decides(low.strong[first], low.loose[second]) &&
                            decides(total.strong[second] - high.strong[second],
                                    total.loose[first] - high.loose[first]) &&
                            pages_fit(state, first, second, state.low[order], state.high[order]);
        }
        if (passes[UNSIGNED_THEN_SIGNED] == passes[SIGNED_THEN_UNSIGNED])
            return verdict;
        const unsigned order =
            passes[UNSIGNED_THEN_SIGNED] ? UNSIGNED_THEN_SIGNED : SIGNED_THEN_UNSIGNED;
        verdict.form = order == UNSIGNED_THEN_SIGNED ? SampleForm::unsigned_then_signed
                                                     : SampleForm::signed_then_unsigned;
        verdict.low = state.low[order];
        verdict.high = state.high[order];
        return verdict;
    }

    // The whole file in one form: the form passes the decision and every
    // block shows it, and no cut fits as well as none.
    for (unsigned reading = 0; reading < 2; ++reading) {
        if (!shows_throughout(state, reading))
            continue;
        const bool holds = state.checking_whole
                               ? state.whole_reading == reading && state.whole_holds
                               : no_cut_fits(state, reading);
        if (holds && pages_fit(state, reading, 1 - reading, state.length, state.length))
            verdict.form = reading == SIGNED ? SampleForm::signed_form : SampleForm::unsigned_form;
        return verdict;
    }
    return verdict;
}

const PassageCounts& detector_counts(const DetectorState& state)
{
    return state.total;
}
