// The pages that show a form by themselves: a power cut leaves converted
// pages anywhere, and pages of both forms turn and turn about.

#include "detector/detector_parts.h"

namespace detector {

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

namespace {

// Past a span's high end, sectors hushed in the second form claim that
// form without showing it: they may as well be the first form's square at
// its rails, cut off anywhere up to the sector after them. The span takes
// them in, and that sector too.
void extend_spans(DetectorState& state, unsigned long long offset, unsigned loud_in)
{
    for (unsigned order = 0; order < 2; ++order) {
        if (state.high_open[order] || state.span_hushed[order] == 0)
            continue;
        const unsigned second = order == UNSIGNED_THEN_SIGNED ? SIGNED : UNSIGNED;
        const bool hushed = (loud_in & 1U << second) == 0;
        if (!hushed && state.span_hushed[order] == 2)
            state.span_high[order] = offset;
        state.span_hushed[order] = hushed ? 2 : 0;
    }
}

} // namespace

// Notes what the sector ending at offset shows. Sound of one form all but
// never passes through the other's zero, so a sector converted among
// sectors that were not shows the other reading, however quiet it is: by
// its passages, loose or faint, twice as many as the other's (heavy
// clipping passes through both, which makes no answer, never a wrong one).
// A sector with no passage at all whose edge is a break (sound far off its
// own zero, converted, steps there by half the circle) may be converted
// too. In the second pass, the sectors that show a reading by their strong
// and faint passages alone bound the span of a cut for each order.
void note_sector(DetectorState& state, unsigned long long offset)
{
    const unsigned long long start = (offset - 1) & ~(SECTOR - 1);
    const PassageCounts& c = state.counts;
    unsigned long long loose[2] = {};
    unsigned long long firm[2] = {};
    const unsigned loud_in = state.sector_loud;
    for (unsigned reading = 0; reading < 2; ++reading) {
        const bool loud = (loud_in & 1U << reading) != 0;
        loose[reading] =
            loud ? c.loose[reading] + c.faint[reading] - state.sector_evidence[reading] : 0;
        firm[reading] =
            loud ? c.strong[reading] + c.faint[reading] - state.sector_firm[reading] : 0;
        state.sector_evidence[reading] = c.loose[reading] + c.faint[reading];
        state.sector_firm[reading] = c.strong[reading] + c.faint[reading];
    }
    state.sector_loud = 0;
    if (state.pass > 0)
        extend_spans(state, offset, loud_in);
    if (state.pass == 0)
        note_plain_sector(state, offset,
                          loose[SIGNED] <= 2 * loose[UNSIGNED] &&
                              loose[UNSIGNED] <= 2 * loose[SIGNED]);
    for (unsigned reading = 0; reading < 2; ++reading) {
        const unsigned other = 1 - reading;
        if (state.pass == 0) {
            if (firm[reading] > 0) {
                if (state.first_evidence_end[reading] == 0)
                    state.first_evidence_end[reading] = offset;
                state.last_evidence_start[reading] = start;
            }
            if (loose[reading] > 2 * loose[other]) {
                if (!state.sector_shown[reading]) {
                    state.sector_shown[reading] = true;
                    state.first_sector_end[reading] = offset;
                }
                state.last_sector_start[reading] = start;
            }
            continue;
        }
        if (firm[reading] <= firm[other])
            continue;
        // The first form before a cut of each order, the second after it.
        const unsigned first = reading == UNSIGNED ? UNSIGNED_THEN_SIGNED : SIGNED_THEN_UNSIGNED;
        const unsigned second = 1 - first;
        state.first_shown_start[first] = start;
        if (state.high_open[second]) {
            state.high_open[second] = false;
            state.span_high[second] = offset;
            state.span_hushed[second] = 1;
        }
    }
}

// Whether the pages and the sectors that show a form by themselves fit a
// file wholly in first, or first to low and second from high on.
bool pages_fit(const DetectorState& state, unsigned first, unsigned second, unsigned long long low,
               unsigned long long high)
{
    return !(state.page_shown[second] && state.first_shown_end[second] <= low) &&
           !(state.page_shown[first] && state.last_shown_start[first] >= high) &&
           !(state.sector_shown[second] && state.first_sector_end[second] <= low) &&
           !(state.sector_shown[first] && state.last_sector_start[first] >= high);
}

} // namespace detector
