// Whether the passages decide a form, and the answer for the whole file.

#include "detector/detector_parts.h"

namespace detector {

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

// The decision for a quiet part by its faint passages. Quiet sound of one
// form never shows the other's: that would take jumps between its rails.
// So a few with none against suffice; any against asks the full decision.
constexpr unsigned long long FAINT_FEWEST = 5;

bool faint_decides(unsigned long long support, unsigned long long against)
{
    return against == 0 ? support >= FAINT_FEWEST : decides(support, against);
}

// The form passes the decision over the whole file, and no sector shows
// the other. A sector that holds no evidence, a run of one byte value or a
// stretch too quiet for a passage, agrees with either.
bool shows_throughout(const DetectorState& state, unsigned reading)
{
    const PassageCounts& total = state.total;
    return !state.sector_shown[1 - reading] && !state.end_doubt[reading] &&
           decides(total.strong[reading], total.loose[1 - reading]);
}

// Whether the file needs one more pass, once the one that ends now has been
// counted. The second pass finds the span of a cut; it is needed only when
// the part before it can pass the decision for some candidate. Or a whole
// form the strong passages leave a cut open for: that pass weighs the open
// cuts by their faint passages.
bool wants_another_pass(DetectorState& state)
{
    if (state.pass != 0 || state.fed_wrong)
        return false;
    if (state.inside[UNSIGNED_THEN_SIGNED] || state.inside[SIGNED_THEN_UNSIGNED])
        return (state.inside[UNSIGNED_THEN_SIGNED] && state.prefix_passes[UNSIGNED_THEN_SIGNED]) ||
               (state.inside[SIGNED_THEN_UNSIGNED] && state.prefix_passes[SIGNED_THEN_UNSIGNED]);
    bool again = false;
    for (unsigned reading = 0; reading < 2; ++reading) {
        if (shows_throughout(state, reading) && !no_cut_fits(state, reading)) {
            state.checking_whole = true;
            state.whole_reading = reading;
            again = true;
        }
        if (shows_throughout(state, reading))
            break;
    }
    return again;
}

namespace {

// Part-way: each side must pass the decision by itself, and only one order
// may.
SampleVerdict part_way_verdict(const DetectorState& state)
{
    SampleVerdict verdict;
    const PassageCounts& total = state.total;
    bool passes[2] = {};
    for (unsigned order = 0; order < 2; ++order) {
        if (!state.inside[order] || !state.found[order])
            continue;
        const unsigned first = order == UNSIGNED_THEN_SIGNED ? UNSIGNED : SIGNED;
        const unsigned second = 1 - first;
        const PassageCounts& low = state.at_low[order];
        const PassageCounts& high = state.at_high[order];
        // Each side needs passages outside a hushed end that sound does not
        // fade into: such an end may be the other form's square at its
        // rails.
        const unsigned long long lead =
            lead_fades(state.square, first) ? 0 : state.hush_lead_strong[first];
        const unsigned long long trail = trail_fades(state.square, second)
                                             ? total.strong[second]
                                             : state.hush_trail_strong[second];
        const unsigned long long first_support =
            low.strong[first] > lead ? low.strong[first] - lead : 0;
        const unsigned long long second_support =
            trail > high.strong[second] ? trail - high.strong[second] : 0;
        passes[order] =
            first_support > 0 && second_support > 0 &&
            decides(low.strong[first], low.loose[second]) &&
            decides(total.strong[second] - high.strong[second],
                    total.loose[first] - high.loose[first]) &&
            pages_fit(state, first, second, state.span_low[order], state.span_high[order]);
    }
    if (passes[UNSIGNED_THEN_SIGNED] == passes[SIGNED_THEN_UNSIGNED])
        return verdict;
    const CutOrder order =
        passes[UNSIGNED_THEN_SIGNED] ? UNSIGNED_THEN_SIGNED : SIGNED_THEN_UNSIGNED;
    // A stretch that may have been left converted unseen must lie inside
    // the span.
    const bool hidden = state.bare_break[SIGNED] || state.bare_break[UNSIGNED];
    if (hidden &&
        (state.hidden_low < state.span_low[order] || state.hidden_high > state.span_high[order]))
        return verdict;
    verdict.form = order == UNSIGNED_THEN_SIGNED ? SampleForm::unsigned_then_signed
                                                 : SampleForm::signed_then_unsigned;
    verdict.low = state.span_low[order];
    verdict.high = state.span_high[order];
    return verdict;
}

// The whole file in one form: the form passes the decision and every block
// shows it, and no cut fits as well as none.
SampleVerdict whole_verdict(const DetectorState& state)
{
    SampleVerdict verdict;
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

} // namespace

} // namespace detector

using namespace detector;

SampleVerdict detector::form_verdict(const DetectorState& state)
{
    if (state.fed_wrong || state.pass == 0 || wide_samples_seen(state.wide))
        return {};
    // 4-bit codes pass as a noisy signal now and then: no form is told.
    if (nibbles_alike(state.nibbles))
        return {};
    // Pages that show the two forms by themselves, turn and turn about more
    // than once: no one boundary explains them.
    if (state.form_changes >= 2)
        return {SampleForm::mixed};
    if (state.inside[UNSIGNED_THEN_SIGNED] || state.inside[SIGNED_THEN_UNSIGNED])
        return part_way_verdict(state);
    return whole_verdict(state);
}
