// The pass loop every caller of the detector shares: the probe over a
// stream, the tests over bytes in memory.

#include "detector/detector_state.h"
#include "shared/min_max.h"

#include <cstddef>

// Feeds the source from offset 0 in each pass and repeats while detector_end_pass asks for
// another, so next must be able to start over. Each successful call must yield at least one byte
// and no more than are left, or offset would not land on length. When next fails, verdict stays
// untouched.
bool detector_probe(DetectorState& state, unsigned long long length, DetectorSource next,
                    void* source, SampleVerdict& verdict)
{
    detector_start(state, length);
    do {
        for (unsigned long long offset = 0; offset < length;) {
            const unsigned char* bytes = nullptr;
            std::size_t count = 0;
            if (!next(source, offset, length - offset, bytes, count))
                return false;
            detector_feed(state, bytes, count);
            offset += count;
        }
    } while (detector_end_pass(state));
    verdict = detector_verdict(state);
    return true;
}

namespace {

struct HeldBytes {
    const unsigned char* bytes;
    std::size_t piece;
};

bool next_held(void* source, unsigned long long offset, unsigned long long left,
               const unsigned char*& bytes, std::size_t& count)
{
    const auto& held = *static_cast<const HeldBytes*>(source);
    bytes = held.bytes + offset;
    // The last piece may be short: 10000 bytes in pieces of 4096 come as 4096, 4096 and 1808. The
    // piece must not be 0, or the offset would never advance.
    count = static_cast<std::size_t>(min_of<unsigned long long>(left, held.piece));
    return true;
}

} // namespace

SampleVerdict detector_probe_bytes(DetectorState& state, const unsigned char* bytes,
                                   std::size_t size, std::size_t piece)
{
    HeldBytes held = {bytes, piece};
    SampleVerdict verdict;
    // The result can be ignored because next_held never returns false, so verdict is set here.
    detector_probe(state, size, next_held, &held, verdict);
    return verdict;
}
