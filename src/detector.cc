#include "detector.h"

// A placeholder until the decision is built: it never answers.
void detector_start(DetectorState& state, unsigned long long length)
{
    state = {};
    state.length = length;
}

void detector_feed(DetectorState& state, const unsigned char* /*bytes*/, std::size_t count)
{
    state.fed += count;
}

bool detector_end_pass(DetectorState& state)
{
    ++state.pass;
    state.fed = 0;
    return false;
}

SampleVerdict detector_verdict(const DetectorState& /*state*/)
{
    return {};
}
