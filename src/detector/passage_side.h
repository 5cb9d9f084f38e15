// What a passage is measured by, for the detector's parts and for each
// system's byte tests (byte_lanes.h), which must agree on it.
#pragma once

namespace detector {

// A loose passage: a step of at most 64, each side reaching 4.
constexpr int LOOSE_STEP = 64;
// The byte tests add it to each byte of a word or vector, modulo 256: it
// must fit in the seven bits below a byte's top one.
static_assert(LOOSE_STEP > 0 && 2 * LOOSE_STEP <= 128);

// A passage's side, as count_passage weighs it: the loose reach, the
// smooth one and the samples on it, the crossing byte's among them,
// whether the two samples past the crossing byte keep clear of the other
// reading's rails, and whether the smooth reach passes the crossing
// byte's.
struct Side {
    int reach;
    int smooth_reach;
    unsigned smooth_samples;
    bool clear;
    bool rises;
};

} // namespace detector
