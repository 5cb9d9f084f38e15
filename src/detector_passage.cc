// The geometry of one passage through a reading's zero: how far each side
// runs away from it, how smoothly, and whether it keeps clear of the other
// reading's rails. Which passages count for what is docs/probe-method.md.

#include "detector_parts.h"

#include <cstddef>

namespace detector {

namespace {

// A strong passage: a step of at most 48, at least 2 samples each side moving
// away from zero, the weaker side reaching 4 and at least the step (which a
// two-level square never does), and each side clear of the other reading's
// rails (clear_of_rails). With the clearance, a reach of 8 bought nothing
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

} // namespace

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

} // namespace detector
