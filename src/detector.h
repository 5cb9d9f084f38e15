// Telling a raw 8-bit sample's form from its bytes: signed, unsigned,
// converted part-way, or not known. The file is fed through in passes from
// its start; the state is plain data of a fixed size, whatever the file's
// length, so that the same code runs on DOS.
#pragma once

#include <cstddef>
#include <cstdint>

enum class SampleForm {
    signed_form,          // every byte reads as a signed sample
    unsigned_form,        // every byte reads as an unsigned sample
    unsigned_then_signed, // converted part-way: unsigned before low, signed from high on
    signed_then_unsigned, // turned back part-way: signed before low, unsigned from high on
    cannot_tell,          // the evidence does not decide it
};

struct SampleVerdict {
    SampleForm form = SampleForm::cannot_tell;
    // For the two part-way forms: bytes before low are in the first form,
    // bytes from high on in the second; low == high when the boundary is
    // exact. 0 otherwise.
    unsigned long long low = 0;
    unsigned long long high = 0;
};

struct DetectorState {
    unsigned long long length = 0; // the file's length, as given at the start
    unsigned pass = 0;             // the pass being fed, from 0
    unsigned long long fed = 0;    // bytes fed in this pass
};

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
