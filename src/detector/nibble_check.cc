#include "detector/nibble_check.h"

#include <cstddef>
#include <cstdint>

#include "shared/min_max.h"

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
bool kept(unsigned value)
{
    return ((value + 1U) & 0x7FU) >= 2;
}

// The bytes are counted by value first, one increment each, and the
// values' counts added to the nibbles' after: at most HELD bytes at a time,
// which the 16-bit counts hold.
constexpr std::size_t HELD = 65535;

struct ByValue {
    std::uint16_t count[256];
    std::size_t held;
};

void add_values(NibbleCounts& counts, ByValue& values)
{
    for (unsigned v = 0; v < 256; ++v) {
        const unsigned long long n = kept(v) ? values.count[v] : 0U;
        counts.high[v >> 4] += n;
        counts.low[v & 15U] += n;
        counts.bytes += n;
        counts.edges[((v >> 7U) ^ v) & 1U] += values.count[v] - n;
        values.count[v] = 0;
    }
    values.held = 0;
}

void count_byte(NibbleCounts& counts, ByValue& values, unsigned char byte)
{
    ++values.count[byte];
    if (++values.held == HELD)
        add_values(counts, values);
}

} // namespace

void nibbles_feed(NibbleCounts& counts, unsigned long long offset, const unsigned char* bytes,
                  std::size_t count)
{
    ByValue values = {};
    std::size_t i = 0;
    for (; i < count && offset + i < ALL_BELOW; ++i)
        count_byte(counts, values, bytes[i]);
    // On to the next offset that is a multiple of SAMPLE.
    i += static_cast<std::size_t>((SAMPLE - ((offset + i) & (SAMPLE - 1))) & (SAMPLE - 1));
    for (; i < count; i += SAMPLE)
        count_byte(counts, values, bytes[i]);
    if (values.held > 0)
        add_values(counts, values);
}

bool nibbles_alike(const NibbleCounts& counts)
{
    // Converted, the codes' top nibbles move by 8.
    const unsigned long long same = difference(counts, 0);
    const unsigned long long moved = difference(counts, 8);
    const unsigned long long d = min_of(same, moved);
    // d * d would overflow only far past any alike d.
    return d < (1ULL << 32) && d * d <= SPREAD * counts.bytes;
}
