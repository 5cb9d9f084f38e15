// The detector's state, for those who hold one (the probe, the web page,
// the tests) and for the detector's own files, which alone read its fields:
// plain data of a fixed size, whatever the file's length, so that the same
// code runs on DOS. The method the fields serve is in docs/probe-method.md.
#pragma once

#include "detector/detector.h"
#include "detector/nibble_check.h"
#include "detector/wide_samples.h"

// The least and the most excess of signed over unsigned strong passages
// over some of the boundary candidates; low > high while there are none.
struct ExcessRange {
    long long low = 1;
    long long high = 0;
};

// The two orders a cut-off run leaves, as indices of the fields kept for
// each below.
enum CutOrder : unsigned {
    UNSIGNED_THEN_SIGNED = 0, // a run converting a signed file
    SIGNED_THEN_UNSIGNED = 1, // a run turning an unsigned file back
};

// The stretches that open and close the file with every byte within some
// distance of each reading's zero: where the opening one ends (once it
// has) and the closing one begins so far, whether no byte past that
// distance was seen yet, and the bytes on the two sides of each one's
// inner edge: the opening one's last and the one after it, the closing
// one's first and the one before it.
struct HushedEnds {
    unsigned long long lead_end[2] = {};
    unsigned long long trail_start[2] = {};
    bool lead_open[2] = {true, true};
    unsigned char lead_last[2] = {};
    unsigned char lead_next[2] = {};
    unsigned char trail_first[2] = {};
    unsigned char trail_before[2] = {};
};

struct DetectorState {
    unsigned long long length = 0; // the file's length, as given at the start
    unsigned pass = 0;             // the pass being fed, from 0
    // For each reading (bit 1 << reading), whether some byte of the sector
    // being fed lay more than 16 from its zero. A sector with none is that
    // reading's faint sound or the other's square at its rails, alike byte
    // for byte: it shows neither by itself.
    unsigned sector_loud = 0;
    unsigned long long fed = 0; // bytes fed in this pass
    bool fed_wrong = false;     // a pass was fed more or fewer than length bytes

    // The last bytes fed, for the passages that span two pieces.
    unsigned char tail[31] = {};
    unsigned tail_length = 0;
    // Past each closed high end of a span: 1 while the next sector is to be
    // looked at, 2 while hushed sectors follow it (see extend_spans), else
    // 0. And whether the second pass passed each hushed opening (below).
    unsigned char span_hushed[2] = {};
    bool hush_lead_reached[2] = {};
    unsigned long long next_pair = 0; // offset of the next pair's first byte

    PassageCounts counts; // in this pass, of the passages before next_pair
    PassageCounts total;  // of the whole file, from the first pass

    // The boundary candidates: the next page and block ends, and the excess
    // of signed over unsigned strong passages before each (0 before byte 0).
    unsigned long long next_page = 0;
    unsigned long long next_block = 0;
    long long lowest_excess = 0;
    long long highest_excess = 0;
    long long final_excess = 0;
    // A cut inside silence at either end of the file shows nowhere in the
    // passages. But digital silence of one form, one byte value near its
    // zero, is a level at the rails in the other's reading. So: the runs of
    // one byte value that open and close the file so far, and the excess
    // over the candidates inside and outside each run.
    unsigned char lead_value = 0;
    bool lead_open = true;           // no other value seen yet
    unsigned long long lead_end = 0; // where the opening run ends, once closed
    unsigned char trail_value = 0;
    unsigned long long trail_start = 0; // where the closing run begins so far
    ExcessRange in_lead;                // candidates after byte 0 inside the opening run
    ExcessRange after_lead;             // the others after byte 0, the end's included
    ExcessRange before_trail;           // candidates before the end with a change after them
    ExcessRange in_trail;               // those before the end inside the closing run
    // Quiet ends, for each reading: the stretches that open and close the
    // file with every byte within 4 of that reading's zero, and the values
    // each holds (bit v + 4 for value v). Quiet sound of one form is, in
    // the other's reading, a buzz at both rails that no sound makes; only
    // two values, dither between -1 and 0, could be a clean rail buzz.
    unsigned long long quiet_lead_end[2] = {};    // once the opening one has ended
    unsigned long long quiet_trail_start[2] = {}; // where the closing one begins so far

    // The sectors, the disk's unit: a power cut can leave any of them
    // converted. The evidence for each reading (its strong and faint
    // passages) where this sector began; whether some sector showed each
    // reading, where the first such ends and where the last begins.
    unsigned long long next_sector = 0;
    unsigned long long sector_evidence[2] = {}; // loose and faint passages
    unsigned long long sector_firm[2] = {};     // strong and faint passages
    // Where the first stretch that may have been left converted unseen
    // begins (a run of sectors that show neither reading between two
    // breaks, or a break at a block end) and where the last one ends.
    unsigned long long hidden_low = 0;       // where the first such stretch begins
    unsigned long long hidden_high = 0;      // where the last one ends
    unsigned long long run_break_at[2] = {}; // see run_break below
    // The piece being fed, for the bytes at a sector's edges.
    const unsigned char* piece = nullptr;
    unsigned long long piece_start = 0;
    unsigned long long piece_count = 0;
    unsigned long long first_sector_end[2] = {};
    unsigned long long last_sector_start[2] = {};

    // From the second pass, for the two orders a cut-off run leaves
    // (indexed by CutOrder): whether a
    // boundary inside the file fits best, and the span of the candidates
    // that fit with the counts at its two ends.
    bool inside[2] = {};
    bool found[2] = {};
    unsigned long long low[2] = {};
    unsigned long long high[2] = {};
    PassageCounts at_low[2];
    PassageCounts at_high[2];
    // The span the answer claims, which holds every place the cut can lie:
    // from the start of the last sector before the candidates that showed
    // the first form, to the end of the first sector after them that showed
    // the second (the file's ends when there is none). So far: the start
    // of the last sector that showed the first form, and whether a
    // candidate fitted after the last one that showed the second.
    unsigned long long first_shown_start[2] = {};
    unsigned long long span_low[2] = {};
    unsigned long long span_high[2] = {};

    // The pages that show a form by themselves, from the first pass: the
    // counts where this page began, where the first page that showed each
    // form ends and the last begins, the form the last such page showed (0
    // none, else reading + 1) and how often that changed.
    unsigned long long page_strong[2] = {};
    unsigned long long page_loose[2] = {};
    unsigned long long first_shown_end[2] = {};
    unsigned long long last_shown_start[2] = {};
    unsigned page_form = 0;
    unsigned form_changes = 0;

    // When the strong passages leave a cut at a quiet page untold, a second
    // pass weighs each such cut by the faint passages on its two sides:
    // the form being checked, and whether every cut is ruled out so far.
    unsigned whole_reading = 0;
    bool checking_whole = false;
    bool whole_holds = true;

    // The hushed ends, for each reading: the stretches that open and close
    // the file with every byte within 16 of that reading's zero. Read the
    // other way they are a loud square at the rails, which a cut inside
    // leaves with a break at the cut and no passage of its own: their faint
    // passages cannot rule out such a cut.
    HushedEnds hush;
    // The same within 32 of the zero, as far as a square at the other
    // form's rails may stray with its noise and its swell: where such an
    // end meets the sound turned, a cut may lie at its edge. From the
    // second pass, each reading's strong passages at the first candidate
    // past the opening one and at the last one before the closing one, for
    // a part-way answer's sides, which must show their forms outside them.
    HushedEnds square;
    unsigned long long hush_lead_strong[2] = {};
    unsigned long long hush_trail_strong[2] = {};
    // The rest of the quiet ends (kept here, together, for the padding).
    bool quiet_lead_open[2] = {true, true}; // no loud byte seen yet
    unsigned char quiet_lead_values[2] = {};
    unsigned char quiet_trail_values[2] = {};
    // The bytes beside the runs and quiet stretches at the ends: the first
    // after the opening one, the last before the closing one.
    unsigned char lead_next = 0;
    unsigned char trail_before = 0;
    unsigned char quiet_lead_next[2] = {};
    unsigned char quiet_trail_before[2] = {};
    // From the first pass, for the two orders: whether the part before
    // some candidate passes the decision in its first form. Without one,
    // that order cannot be the answer, and noise needs no second pass.
    bool prefix_passes[2] = {};
    // Whether some page showed each form by itself (with the page counts).
    bool page_shown[2] = {};
    // Whether every candidate's counts fitted the caller's room, so far.
    bool kept_all = true;
    // With the sectors above: whether some sector showed each reading; for
    // each reading, whether a stretch may have been left converted unseen;
    // whether the last sector showed neither reading (plain), and for each
    // reading whether its end was a break. With the spans: whether each is still open at its high
    // end. With the ends' breaks below: whether each reading has a first
    // and a last break, and whether a cut at one fits its whole answer.
    bool sector_shown[2] = {};
    bool bare_break[2] = {};
    bool last_plain = false;
    bool edge_break[2] = {};
    // For each reading, in the run of sectors that show neither reading
    // that the last sector ends: whether a break (or the file's start) lay
    // at one of its edges (the last such edge is run_break_at).
    bool run_break[2] = {};
    bool high_open[2] = {};
    bool break_seen[2] = {};
    bool last_break_seen[2] = {};
    bool end_doubt[2] = {};
    // A run cut off at any byte can leave too few bytes of one form at
    // either end of the file to show it, but its two sides meet in a
    // break there. From the first pass: the file's first bytes, and its
    // last ones as a ring (the oldest at last_at once full); the first and
    // the last break in each reading (the offset of the byte after it); and for each
    // reading the first sector with any of its evidence (where it ends)
    // and the last one (where it begins), for what lies past the bytes
    // kept. Then whether a cut at such a break fits each reading's whole
    // answer.
    unsigned char first_bytes[512] = {};
    unsigned char last_bytes[512] = {};
    unsigned first_count = 0;
    unsigned last_count = 0;
    unsigned last_at = 0;
    unsigned long long first_break[2] = {};
    unsigned long long last_break[2] = {};
    unsigned long long first_evidence_end[2] = {};
    unsigned long long last_evidence_start[2] = {};
    // From the first pass: the nibbles, which tell 4-bit codes.
    NibbleCounts nibbles;
    // The steps a sample apart, from the first pass: wider samples than
    // 8 bits are no 8-bit form.
    WideSamples wide;
    // The caller's room for the counts between the candidates of the
    // first pass (detector_keep_counts), how many it holds and the counts
    // at the last one kept (whether all of them fitted is kept_all above).
    CandidateCounts* kept = nullptr;
    std::size_t kept_room = 0;
    std::size_t kept_count = 0;
    PassageCounts kept_at;
};
