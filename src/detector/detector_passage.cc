// The geometry of one passage through a reading's zero: how far each side
// runs away from it, how smoothly, and whether it keeps clear of the other
// reading's rails. Which passages count for what is docs/probe-method.md.

#include "byte_lanes.h"
#include "detector/detector_parts.h"
#include "shared/min_max.h"

#include <cstddef>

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

// A byte's distance from a reading's zero once the reading's flip is
// applied: 0x00 to 0x7F lie 1 to 128 above it, 0x80 to 0xFF 128 to 1 below.
int byte_distance(unsigned char flipped)
{
    return flipped < 0x80 ? flipped + 1 : 256 - flipped;
}

// Both sides of the pair at i: each runs away from zero for up to room
// samples while they keep the crossing byte's sign and do not come closer
// to zero. Its loose reach takes any move; its strong one ends at the
// first move larger than a strong step, so that a jump between rails is no
// smooth passage. Sound of the other form driven into clipping jumps from
// rail to rail and rings or dithers there between jumps: read this way,
// each jump is a small step through zero whose sides fall back to zero, or
// over it, within a sample or two; so a strong passage also wants the two
// samples past each crossing byte to keep its sign more than 1 from zero. The system's byte tests
// may read a few bytes past those a side looks at; near the window's ends the bytes go into a
// padded copy first.
void measure_sides(Side (&sides)[2], const unsigned char* window, std::size_t i, std::size_t size,
                   std::size_t room_before, std::size_t room_after, unsigned char flip,
                   const int (&first)[2])
{
    // The system's byte tests may read a few bytes past those a side looks
    // at; near the window's ends the bytes go into a padded copy first.
    if (i >= SIDE_READ_BEFORE && size - i >= SIDE_READ_AFTER) {
        sides[0] = side_before(window, i, room_before, flip, first[0]);
        sides[1] = side_after(window, i, room_after, flip, first[1]);
        return;
    }
    unsigned char padded[2 * SIDE + 4] = {};
    const std::size_t at = SIDE_READ_BEFORE;
    for (std::size_t k = i - room_before; k < i + 2 + room_after; ++k)
        padded[at + k - i] = window[k];
    sides[0] = side_before(padded, at, room_before, flip, first[0]);
    sides[1] = side_after(padded, at, room_after, flip, first[1]);
}

} // namespace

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
    const std::size_t room_before = min_of<std::size_t>(i, SIDE - 1);
    const std::size_t left_after = size - (i + 2);
    const std::size_t room_after = min_of<std::size_t>(left_after, SIDE - 1);
    const int first[2] = {byte_distance(before), byte_distance(after)};
    Side sides[2];
    measure_sides(sides, window, i, size, room_before, room_after, flip, first);
    // Most pairs in noise can only be loose passages: the step is too large
    // for a faint one, and a strong one needs each side's next sample to
    // move smoothly away from zero.
    if (step > FAINT_STEP &&
        (step > STRONG_STEP || sides[0].smooth_samples < 2 || sides[1].smooth_samples < 2)) {
        if (sides[0].reach >= LOOSE_REACH && sides[1].reach >= LOOSE_REACH)
            ++counts.loose[reading];
        return;
    }
    const int weaker = min_of(sides[0].reach, sides[1].reach);
    if (step <= FAINT_STEP && weaker >= FAINT_REACH &&
        (sides[0].smooth_reach > first[0] || sides[1].smooth_reach > first[1]))
        ++counts.faint[reading];
    if (weaker < LOOSE_REACH)
        return;
    ++counts.loose[reading];
    const int smooth_weaker = min_of(sides[0].smooth_reach, sides[1].smooth_reach);
    if (step <= STRONG_STEP && sides[0].smooth_samples >= 2 && sides[1].smooth_samples >= 2 &&
        smooth_weaker >= STRONG_REACH && smooth_weaker >= step && sides[0].clear && sides[1].clear)
        ++counts.strong[reading];
}

} // namespace detector
