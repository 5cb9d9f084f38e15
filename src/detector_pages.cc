// The pages that show a form by themselves: a power cut leaves converted
// pages anywhere, and pages of both forms turn and turn about.

#include "detector_parts.h"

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

// Whether the pages that show a form by themselves fit a file wholly in
// first, or first to low and second from high on.
bool pages_fit(const DetectorState& state, unsigned first, unsigned second, unsigned long long low,
               unsigned long long high)
{
    return !(state.page_shown[second] && state.first_shown_end[second] <= low) &&
           !(state.page_shown[first] && state.last_shown_start[first] >= high);
}

} // namespace detector
