// Telling a raw 8-bit sample's form from its bytes: signed, unsigned,
// converted part-way, or not known. How it decides is docs/probe-method.md.
#pragma once

#include <cstddef>

enum class SampleForm {
    signed_form,          // every byte reads as a signed sample
    unsigned_form,        // every byte reads as an unsigned sample
    unsigned_then_signed, // converted part-way: unsigned before low, signed from high on
    signed_then_unsigned, // turned back part-way: signed before low, unsigned from high on
    mixed,                // pages of both forms, more than one boundary apart
    cannot_tell,          // the evidence does not decide it
};

// Why a file is cannot tell: the first of these that fits, in this order.
enum class TellReason {
    too_short,       // too few bytes for any form to show
    constant,        // one byte value, or no passage through either zero
    wide,            // 16-, 24- or 32-bit PCM
    not_pcm,         // noise, or codes read as bytes: both zeros alike
    clipped,         // much of it at the rails of the form it leans to
    both_forms,      // parts that show each form by itself
    quiet_in_places, // the whole shows a form, a quiet part does not
    too_faint,       // too few passages through either zero
};

struct SampleVerdict {
    SampleForm form = SampleForm::cannot_tell;
    // For cannot tell, why; unused otherwise.
    TellReason reason = TellReason::too_short;
    // For the two part-way forms: bytes before low are in the first form,
    // bytes from high on in the second; low == high when the boundary is
    // exact. 0 otherwise.
    unsigned long long low = 0;
    unsigned long long high = 0;
};

// Passages counted over the file, for each reading of the bytes: [0] as
// signed, [1] as unsigned.
struct PassageCounts {
    unsigned long long strong[2] = {}; // smooth passages through that reading's zero
    unsigned long long loose[2] = {};  // looser ones, the strong ones among them
    unsigned long long faint[2] = {};  // small steps through zero with a slope beside them
};

// The passages counted between two boundary candidates (page and block
// ends), as the first pass leaves them for the second: each count is at
// most the pairs between the two, a page's.
struct CandidateCounts {
    unsigned short strong[2];
    unsigned short loose[2];
    unsigned short faint[2];
    unsigned char loud; // at a sector's end: the readings its bytes were loud in
};

// What the detector keeps between pieces and passes: plain data of a fixed
// size, whatever the file's length, held by the caller (static on DOS, off
// its small stack). Its layout is in detector_state.h, included by those
// who hold one; only the detector's own files read its fields.
struct DetectorState;

// Where the bytes of each pass come from, for detector_probe: the piece at
// offset, in file order from 0 in every pass (each pass starts over at 0),
// of at most left bytes. Sets bytes and count (0 asks again) and returns
// true, or returns false when the bytes cannot be had.
using DetectorSource = bool (*)(void* source, unsigned long long offset, unsigned long long left,
                                const unsigned char*& bytes, std::size_t& count);

// Every pass the detector asks for over a file of length bytes, fed from
// the source, then its answer in verdict. False when a piece could not be
// had: then nothing is known of the file.
bool detector_probe(DetectorState& state, unsigned long long length, DetectorSource next,
                    void* source, SampleVerdict& verdict);

// Gives the detector room for what its first pass finds at each candidate,
// entries of them, kept across probes (detector_start leaves it). A second
// pass over a file whose candidates all fit is then worked out from them,
// and the file is read once: detector_end_pass returns false at once. The
// room stays the caller's; with none, or too little, the file is read again.
void detector_keep_counts(DetectorState& state, CandidateCounts* room, std::size_t entries);

// The entries that room needs for a file of length bytes to be read once:
// one for each sector's end (512 bytes; the pages' ends are among them),
// each block's (65,535 bytes) and the file's, with one to spare.
constexpr unsigned long long detector_kept_entries(unsigned long long length)
{
    return length / 512 + length / 65535 + 2;
}

// The same over bytes held in memory, fed in pieces of at most piece bytes.
SampleVerdict detector_probe_bytes(DetectorState& state, const unsigned char* bytes,
                                   std::size_t size, std::size_t piece);

// The pass loop's steps, for a caller that feeds the bytes as they come.
// Starts a probe of a file of length bytes.
void detector_start(DetectorState& state, unsigned long long length);

// Feeds the next count bytes of the pass, in file order from offset 0; the
// pieces may have any size, 0 included.
void detector_feed(DetectorState& state, const unsigned char* bytes, std::size_t count);

// Ends the pass after all length bytes were fed. True when the detector
// wants one more pass over the file from its start.
bool detector_end_pass(DetectorState& state);

// The answer, once detector_end_pass has returned false.
SampleVerdict detector_verdict(const DetectorState& state);

// The passages counted over the whole file, once the first pass has ended.
const PassageCounts& detector_counts(const DetectorState& state);
