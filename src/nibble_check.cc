#include "nibble_check.h"

namespace {

constexpr unsigned long long ALL_BELOW = 65536; // bytes counted each, then every SAMPLE-th
constexpr unsigned long long SAMPLE = 8;        // a power of 2
// The two spreads differ by D bytes (the sum of the differences over the
// 16 values); by chance alone D grows as the root of the bytes counted.
// Alike means D * D <= SPREAD * bytes: the most MS ADPCM showed on the
// hard corpus, in every case that the passages decided, was 93.7;
// 128 leaves room for what that corpus does not hold.
constexpr unsigned long long SPREAD = 128;

unsigned long long difference(const NibbleCounts& counts, unsigned flip)
{
    unsigned long long sum = 0;
    for (unsigned v = 0; v < 16; ++v) {
        const unsigned long long a = counts.high[v ^ flip];
        const unsigned long long b = counts.low[v];
        sum += a > b ? a - b : b - a;
    }
    return sum;
}

// Either reading's silence, 0x00 and 0xFF or 0x80 and 0x7F, has alike
// nibbles in sound too: a silent clip would pass as codes. Left out, it
// takes as much from the top nibbles as from the bottom ones, codes or not.
void count_byte(NibbleCounts& counts, unsigned char byte)
{
    const unsigned kept = ((byte + 1U) & 0x7FU) < 2 ? 0U : 1U;
    counts.high[byte >> 4] += kept;
    counts.low[byte & 15U] += kept;
    counts.bytes += kept;
    counts.edges[((byte >> 7U) ^ byte) & 1U] += 1U - kept;
}

} // namespace

void nibbles_feed(NibbleCounts& counts, unsigned long long offset, const unsigned char* bytes,
                  std::size_t count)
{
    std::size_t i = 0;
    for (; i < count && offset + i < ALL_BELOW; ++i)
        count_byte(counts, bytes[i]);
    // On to the next offset that is a multiple of SAMPLE.
    i += static_cast<std::size_t>((SAMPLE - ((offset + i) & (SAMPLE - 1))) & (SAMPLE - 1));
    for (; i < count; i += SAMPLE)
        count_byte(counts, bytes[i]);
}

bool nibbles_alike(const NibbleCounts& counts)
{
    // Converted, the codes' top nibbles move by 8.
    const unsigned long long same = difference(counts, 0);
    const unsigned long long moved = difference(counts, 8);
    const unsigned long long d = same < moved ? same : moved;
    // d * d would overflow only far past any alike d.
    return d < (1ULL << 32) && d * d <= SPREAD * counts.bytes;
}
