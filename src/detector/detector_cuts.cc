// The boundary candidates, every page and block end: the excess of signed
// over unsigned strong passages before each, and what each pass keeps of
// them to place a cut.

#include "detector/detector_parts.h"
#include "shared/min_max.h"

namespace detector {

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

// Where a sector, a page or a block ends next. Sector ends are no
// candidates for a cut, but each sector's evidence is noted there.
unsigned long long next_candidate(const DetectorState& state)
{
    const unsigned long long unit = min_of(state.next_page, state.next_block);
    return min_of(state.next_sector, unit);
}

namespace {

// The first pass at a candidate: the extremes of the excess, where it lies
// against the runs at the file's ends, and whether the part before it
// passes the decision in the first form of either order.
void note_candidate(DetectorState& state, unsigned long long offset, long long here)
{
    if (here < state.lowest_excess)
        state.lowest_excess = here;
    if (here > state.highest_excess)
        state.highest_excess = here;
    if (offset > 0)
        widen(state.lead_open || offset <= state.lead_end ? state.in_lead : state.after_lead, here);
    if (offset < state.length)
        widen(offset < state.trail_start ? state.before_trail : state.in_trail, here);
    const PassageCounts& c = state.counts;
    state.prefix_passes[UNSIGNED_THEN_SIGNED] =
        state.prefix_passes[UNSIGNED_THEN_SIGNED] || decides(c.strong[UNSIGNED], c.loose[SIGNED]);
    state.prefix_passes[SIGNED_THEN_UNSIGNED] =
        state.prefix_passes[SIGNED_THEN_UNSIGNED] || decides(c.strong[SIGNED], c.loose[UNSIGNED]);
}

// The second pass at a candidate, for a cut inside the file: the span of
// the candidates that fit best, with the counts at its two ends. A cut
// after an unsigned part costs the signed passages before it and the
// unsigned ones after it, so the best cuts are where the excess is lowest;
// the other order the other way round.
void note_fit(DetectorState& state, unsigned long long offset, long long here)
{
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
            state.span_low[order] = state.first_shown_start[order];
        }
        state.high[order] = offset;
        state.at_high[order] = state.counts;
        state.high_open[order] = true;
    }
}

} // namespace

namespace {

// The second pass at any candidate: the strong passages at the edges of
// the hushed ends.
void note_hushed_edges(DetectorState& state, unsigned long long offset)
{
    for (unsigned r = 0; r < 2; ++r) {
        if (offset <= state.square.trail_start[r])
            state.hush_trail_strong[r] = state.counts.strong[r];
        const bool past_lead = !state.square.lead_open[r] && offset >= state.square.lead_end[r];
        if (!state.hush_lead_reached[r] && (past_lead || offset == state.length)) {
            state.hush_lead_reached[r] = true;
            state.hush_lead_strong[r] = state.counts.strong[r];
        }
    }
}

} // namespace

// Every passage before the candidate at offset has been counted.
void reach_candidate(DetectorState& state, unsigned long long offset)
{
    if (state.pass > 0)
        note_hushed_edges(state, offset);
    const bool sector_end = offset == state.next_sector || offset == state.length;
    if (sector_end && offset + SECTOR > state.next_sector)
        note_sector(state, offset);
    if (offset == state.next_sector)
        state.next_sector += SECTOR;
    const bool block_end = offset == state.next_block || offset == state.length;
    const bool page_end = offset == state.next_page || offset == state.length;
    if (!block_end && !page_end && offset != 0)
        return;

    const long long here = excess(state.counts);
    if (state.pass == 0)
        note_candidate(state, offset, here);
    else if (state.checking_whole)
        check_cut(state, offset, here);
    else
        note_fit(state, offset, here);

    if (state.pass == 0 && page_end && offset > state.next_page - PAGE)
        note_page(state, offset);
    if (state.pass == 0 && offset == state.next_block)
        note_block_edge(state, offset);
    if (offset == state.next_page)
        state.next_page += PAGE;
    if (offset == state.next_block)
        state.next_block += BLOCK;
}

// The second pass has ended: a span whose last fitting candidate no later
// sector bounds runs to the file's end.
void close_spans(DetectorState& state)
{
    for (unsigned order = 0; order < 2; ++order)
        if (state.high_open[order])
            state.span_high[order] = state.length;
}

} // namespace detector
