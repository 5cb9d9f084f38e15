// What the detector's files share among themselves: the limits the
// passages and cuts are measured by (beside the page and the block, which
// are write_units.h's), and each part's entry points. Not
// for callers: they use detector.h. Everything in the parts is integer
// arithmetic with no 64-bit division, so that the same code runs on DOS
// without a support library.
#pragma once

#include "detector/detector_state.h"
#include "detector/passage_side.h"
#include "shared/write_units.h"

#include <cstddef>

namespace detector {

constexpr unsigned SIDE = 16; // most samples looked at on each side
// A cut whose cost is within this many passages of the best one fits as
// well: a stray passage or two must not pin a boundary to one page.
constexpr long long TOLERANCE = 2;
// The disk's sector: a power cut can leave any one of them converted,
// wherever it lies, and a DOS write reaches the disk a sector at a time.
constexpr unsigned long long SECTOR = 512;
constexpr unsigned SIGNED = 0;
constexpr unsigned UNSIGNED = 1;
// detector_kept_entries counts the candidates by these units.
static_assert(SECTOR == 512 && BLOCK == 65535 && PAGE % SECTOR == 0);

// The sample a byte holds in one reading: as signed (flip 0) or as
// unsigned (flip 0x80, then the same signed value less 128). Inline: the
// parts call it for every byte of the file's ends and of every piece.
inline int sample(unsigned char byte, unsigned char flip)
{
    return static_cast<signed char>(static_cast<unsigned char>(byte ^ flip));
}

// How far a sample lies from the reading's zero, which sits between -1 and
// 0: both of those are 1 away.
inline int distance(int value)
{
    return value >= 0 ? value + 1 : -value;
}

// detector_passage.cc: the geometry of one passage through zero, and of
// those of the pairs from `from` up to (not including) `last` in a window of
// size bytes that holds every byte they look at. Chunks (byte_lanes.h)
// keeps what one stretch of the window worked out for the next.
struct Chunks;
void count_passage(PassageCounts& counts, const unsigned char* window, std::size_t i,
                   std::size_t size);
void count_stretch(PassageCounts& counts, Chunks& chunks, const unsigned char* window,
                   std::size_t size, std::size_t from, std::size_t last);

// detector_scan.cc: the pairs worth a look, found without branches; each
// candidate reached with what the first pass keeps of it, and the second
// pass worked out from what was kept.
void scan(DetectorState& state, const unsigned char* window, std::size_t size,
          unsigned long long start, unsigned long long end);
void reach_and_keep(DetectorState& state, unsigned long long offset);
bool replay_pass(DetectorState& state);

// detector_cuts.cc: the boundary candidates and what each pass keeps there.
long long excess(const PassageCounts& counts);
void widen(ExcessRange& range, long long value);
void merge(ExcessRange& range, const ExcessRange& other);
unsigned long long next_candidate(const DetectorState& state);
void reach_candidate(DetectorState& state, unsigned long long offset);
void close_spans(DetectorState& state);

// detector_ends.cc: the file's two ends, where silence can hide a cut.
void note_runs(DetectorState& state, const unsigned char* bytes, std::size_t count);
void note_quiet(DetectorState& state, const unsigned char* bytes, std::size_t count);
void check_cut(DetectorState& state, unsigned long long offset, long long here);
bool no_cut_fits(const DetectorState& state, unsigned reading);
void note_block_edge(DetectorState& state, unsigned long long offset);
void note_hidden_cut(DetectorState& state, unsigned reading, unsigned long long low,
                     unsigned long long high);
void note_plain_sector(DetectorState& state, unsigned long long end, bool plain);
void keep_end_bytes(DetectorState& state, const unsigned char* bytes, std::size_t count);
void weigh_end_cuts(DetectorState& state);
bool lead_fades(const HushedEnds& ends, unsigned reading);
bool trail_fades(const HushedEnds& ends, unsigned reading);

// detector_pages.cc: the pages that show a form by themselves.
void note_page(DetectorState& state, unsigned long long offset);
void note_sector(DetectorState& state, unsigned long long offset);
bool pages_fit(const DetectorState& state, unsigned first, unsigned second, unsigned long long low,
               unsigned long long high);

// detector_decision.cc: whether the passages decide a form.
bool decides(unsigned long long support, unsigned long long against);
bool faint_decides(unsigned long long support, unsigned long long against);
bool shows_throughout(const DetectorState& state, unsigned reading);
bool wants_another_pass(DetectorState& state);
SampleVerdict form_verdict(const DetectorState& state);

} // namespace detector
