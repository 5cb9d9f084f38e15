#include "wide_samples.h"

#include <cstdint>

namespace {

// A phase whose mean step reaches this is noise-like: independent,
// evenly spread bytes step 64 on average (the circle's distance). The
// top bytes of a loud tone near a quarter of the rate step 44 on average,
// so a phase that is all but noise needs a smaller lead over the smooth one.
constexpr unsigned long long NOISY_STEP = 40;
constexpr unsigned long long NOISE_STEP = 56;

// The distance of two bytes on the circle of 256 values, the same in
// either reading.
unsigned step(unsigned char a, unsigned char b)
{
    const auto d = static_cast<unsigned char>(a - b);
    return d < 128 ? d : 256U - d;
}

// The bytes of a piece are taken a row at a time, each row a multiple of
// every width, into one 16-bit sum per offset in the row, which
// vectorises; ROWS rows of steps of at most 128 fit before those sums are
// added up.
constexpr std::size_t ROW = 48;
constexpr unsigned WIDTHS = 2; // distances 2 and 3
constexpr std::size_t ROWS = 256;
constexpr unsigned long long FULL = 1024;
constexpr std::size_t SPARSE = 8;

// Adds the steps that end at bytes[i], for each width; the bytes before
// the piece come from those kept.
void add_byte(WideSamples& wide, const unsigned char* bytes, std::size_t i)
{
    for (unsigned w = 0; w < WIDTHS; ++w) {
        const unsigned width = w + 2;
        const unsigned at = wide.phase[w];
        if (i >= width || wide.seen + i >= width) {
            const unsigned char before = i >= width ? bytes[i - width] : wide.last[3 + i - width];
            wide.steps[w][at] += step(bytes[i], before);
            ++wide.count[w][at];
        }
        wide.phase[w] = at + 1 == width ? 0 : at + 1;
    }
}

// Adds the steps that end in whole rows from bytes[i] on; returns where
// the rows end. Past the first FULL rows of the file, one row in SPARSE
// is enough to show the phases, at an eighth of the cost. A row, and so
// every skip, leaves every phase where it was.
std::size_t add_rows(WideSamples& wide, const unsigned char* bytes, std::size_t i,
                     std::size_t count)
{
    while (count - i >= ROW) {
        std::uint16_t sums[WIDTHS][ROW] = {};
        std::size_t rows = 0;
        for (; rows < ROWS && count - i >= ROW; ++rows) {
            const unsigned char* here = bytes + i;
            const unsigned char* two_before = here - 2;
            const unsigned char* three_before = here - 3;
            for (std::size_t k = 0; k < ROW; ++k) {
                sums[0][k] = static_cast<std::uint16_t>(sums[0][k] + step(here[k], two_before[k]));
                sums[1][k] =
                    static_cast<std::uint16_t>(sums[1][k] + step(here[k], three_before[k]));
            }
            const std::size_t whole = (count - i) / ROW;
            const std::size_t skip = wide.rows < FULL ? 1 : SPARSE;
            i += ROW * (skip < whole ? skip : whole);
            ++wide.rows;
        }
        for (unsigned w = 0; w < WIDTHS; ++w) {
            const unsigned width = w + 2;
            for (unsigned k = 0; k < ROW; ++k)
                wide.steps[w][(wide.phase[w] + k) % width] += sums[w][k];
            for (unsigned p = 0; p < width; ++p)
                wide.count[w][p] += static_cast<unsigned long long>(rows) * (ROW / width);
        }
    }
    return i;
}

} // namespace

void wide_samples_feed(WideSamples& wide, const unsigned char* bytes, std::size_t count)
{
    // The first bytes reach back into the bytes kept from before.
    std::size_t i = 0;
    for (; i < count && i < 3; ++i)
        add_byte(wide, bytes, i);
    if (i < count)
        i = add_rows(wide, bytes, i, count);
    for (; i < count; ++i)
        add_byte(wide, bytes, i);
    // Keep the last three bytes seen.
    const std::size_t keep = count < 3 ? count : 3;
    for (std::size_t k = count - keep; k < count; ++k) {
        wide.last[0] = wide.last[1];
        wide.last[1] = wide.last[2];
        wide.last[2] = bytes[k];
    }
    wide.seen = wide.seen + keep < 3 ? wide.seen + static_cast<unsigned>(keep) : 3;
}

bool wide_samples_seen(const WideSamples& wide)
{
    for (unsigned w = 0; w < WIDTHS; ++w) {
        const unsigned width = w + 2;
        unsigned noisy = 0;
        unsigned smooth = 0;
        for (unsigned p = 1; p < width; ++p) {
            if (wide.steps[w][p] > wide.steps[w][noisy])
                noisy = p;
            if (wide.steps[w][p] < wide.steps[w][smooth])
                smooth = p;
        }
        // The counts of two phases differ by at most 1, and a step is at
        // most 128: the slack covers that.
        const unsigned long long most = wide.steps[w][noisy];
        const unsigned long long least = wide.steps[w][smooth];
        const unsigned long long samples = wide.count[w][noisy];
        if (samples == 0)
            continue;
        if (most >= NOISY_STEP * samples && most >= 2 * least + 256)
            return true;
        if (most >= NOISE_STEP * samples && 4 * most >= 5 * least + 512)
            return true;
    }
    return false;
}
