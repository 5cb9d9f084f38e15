// Why a file gets no form: the evidence the decision weighed, read once
// more for the user's sake. It never changes an answer, only names the
// likeliest cause of a cannot tell, the first of docs/zurpa-probe.1's list
// that fits.

#include "detector/detector_parts.h"

namespace {

using namespace detector;

// Shorter files than this that decide nothing are too short, whatever
// they hold: a few hundred samples of sound seldom show a form, and the
// user can do nothing else about them.
constexpr unsigned long long SHORT_LENGTH = 4096;
// Noise passes through both zeros alike; sound, hardly ever through its
// other reading's. At least this many strong passages make the likeness a
// finding rather than chance.
constexpr unsigned long long NOISE_FEWEST = 10;
// Clipped sound sits at its rails in one byte of this many or more.
constexpr unsigned long long CLIPPED_SHARE = 16;

bool shown_both_ways(const DetectorState& state)
{
    return state.page_shown[SIGNED] && state.page_shown[UNSIGNED];
}

bool whole_decides(const PassageCounts& total, unsigned reading)
{
    return decides(total.strong[reading], total.loose[1 - reading]);
}

// Strong passages through both zeros, neither reading's more than four
// times the other's: what noise and random codes show, and sound hardly
// ever, short or long.
bool alike_both_ways(const PassageCounts& total)
{
    const unsigned long long s = total.strong[SIGNED];
    const unsigned long long u = total.strong[UNSIGNED];
    return s + u >= NOISE_FEWEST && s <= 4 * u && u <= 4 * s;
}

// Many bytes at the rails of the reading the passages lean to: the
// signed form's rails are 0x7F and 0x80, the unsigned form's 0x00 and
// 0xFF (each the other's silence).
bool clipped(const DetectorState& state)
{
    const PassageCounts& total = state.total;
    const NibbleCounts& bytes = state.nibbles;
    const unsigned lean = total.strong[SIGNED] >= total.strong[UNSIGNED] ? SIGNED : UNSIGNED;
    const unsigned long long rails = bytes.edges[lean == SIGNED ? 1 : 0];
    const unsigned long long counted = bytes.bytes + bytes.edges[0] + bytes.edges[1];
    return counted > 0 && rails * CLIPPED_SHARE >= counted;
}

bool no_passage(const PassageCounts& total)
{
    for (unsigned reading = 0; reading < 2; ++reading)
        if (total.strong[reading] + total.loose[reading] + total.faint[reading] != 0)
            return false;
    return true;
}

TellReason tell_reason(const DetectorState& state)
{
    const PassageCounts& total = state.total;
    if (state.length == 0)
        return TellReason::too_short;
    if (state.lead_open)
        return TellReason::constant;
    if (wide_samples_seen(state.wide))
        return TellReason::wide;
    // In a short file even the nibbles' likeness may be chance.
    if (state.length < SHORT_LENGTH)
        return TellReason::too_short;
    if (nibbles_alike(state.nibbles))
        return TellReason::not_pcm;
    if (shown_both_ways(state) || (whole_decides(total, SIGNED) && whole_decides(total, UNSIGNED)))
        return TellReason::both_forms;
    if (whole_decides(total, SIGNED) || whole_decides(total, UNSIGNED))
        return TellReason::quiet_in_places;
    if (alike_both_ways(total))
        return TellReason::not_pcm;
    if (clipped(state))
        return TellReason::clipped;
    if (no_passage(total))
        return TellReason::constant;
    return TellReason::too_faint;
}

} // namespace

SampleVerdict detector_verdict(const DetectorState& state)
{
    SampleVerdict verdict = form_verdict(state);
    if (verdict.form == SampleForm::cannot_tell)
        verdict.reason = tell_reason(state);
    return verdict;
}
