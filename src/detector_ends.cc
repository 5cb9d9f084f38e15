// The file's two ends: a cut inside silence there shows nowhere in the
// passages, so the runs of one value and the quiet stretches that open and
// close the file are kept, and the cuts inside them are weighed apart.

#include "detector_parts.h"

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

} // namespace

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
