#include "detector/wide_samples.h"

#include <cstdint>

#include "shared/min_max.h"

namespace {

// A phase whose mean step reaches this is noise-like: independent,
// evenly spread bytes step 64 on average (the circle's distance). The
// top bytes of a loud tone near a quarter of the rate step 44 on average,
// so a phase that is all but noise needs a smaller lead over the smooth one.
constexpr unsigned long long NOISY_STEP = 40;
constexpr unsigned long long NOISE_STEP = 56;
// The fewest pairs that show a sign repeated.
constexpr unsigned long long SIGN_FEWEST = 256;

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
            i += ROW * min_of<std::size_t>(skip, whole);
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

// The sign pairs: every pair in the first SIGN_ALL bytes, then one run of
// SIGN_RUN bytes in every SIGN_EVERY, which keeps the shares and the time.
constexpr unsigned long long SIGN_ALL = 65536;
constexpr std::size_t SIGN_RUN = 64;
constexpr std::size_t SIGN_EVERY = 4096;

// The pair low, top with top at the given phase, for one order.
void add_sign_pair(WideSamples& wide, unsigned order, unsigned phase, unsigned char low,
                   unsigned char top)
{
    for (unsigned form = 0; form < 4; ++form) {
        const auto l = static_cast<unsigned char>(low ^ ((form & 1U) << 7U));
        const auto t = static_cast<unsigned char>(top ^ ((form & 2U) << 6U));
        // Clear of zero: a low byte of -1, 0 or 1 says little of its sign.
        const bool clear = static_cast<unsigned char>(l + 1U) > 2U;
        const bool sign_like = static_cast<unsigned char>(t + 1U) < 2U;
        if (!clear || !sign_like)
            continue;
        const unsigned negative = l >> 7U;
        ++wide.sign_seen[order][form][phase];
        if ((t & 1U) == negative)
            ++wide.sign_kept[order][form][phase][negative];
    }
}

// Each byte taken with the one before it, both ways round; phase is the
// byte's offset modulo 2.
void add_sign_byte(WideSamples& wide, unsigned phase, unsigned char before, unsigned char byte)
{
    ++wide.sign_pairs[phase];
    wide.sign_equal[phase] += before == byte ? 1U : 0U;
    add_sign_pair(wide, 0, phase, before, byte);
    add_sign_pair(wide, 1, 1U - phase, byte, before);
}

// A byte at the given offset modulo 4, beside the byte 4 before it.
void add_quad_byte(WideSamples& wide, unsigned phase, unsigned char byte)
{
    if (wide.quad_run == 4) {
        ++wide.quad_bytes[phase];
        wide.quad_steps[phase] += step(byte, wide.quad_last[phase]);
    } else {
        ++wide.quad_run;
    }
    wide.quad_last[phase] = byte;
}

void add_sign_pairs(WideSamples& wide, const unsigned char* bytes, std::size_t count)
{
    unsigned long long offset = wide.sign_offset;
    std::size_t i = 0;
    while (i < count) {
        // The bytes from here on that are taken: those up to SIGN_ALL, or
        // the rest of this run.
        std::size_t left = count - i;
        if (offset >= SIGN_ALL) {
            const auto into = static_cast<std::size_t>(offset & (SIGN_EVERY - 1));
            if (into >= SIGN_RUN) {
                const std::size_t skip = min_of<std::size_t>(SIGN_EVERY - into, left);
                i += skip;
                offset += skip;
                wide.sign_last_taken = false;
                wide.quad_run = 0;
                continue;
            }
            if (SIGN_RUN - into < left)
                left = SIGN_RUN - into;
        } else if (SIGN_ALL - offset < left) {
            left = static_cast<std::size_t>(SIGN_ALL - offset);
        }
        for (const std::size_t end = i + left; i < end; ++i, ++offset) {
            if (wide.sign_last_taken)
                add_sign_byte(wide, static_cast<unsigned>(offset & 1U), wide.sign_last, bytes[i]);
            add_quad_byte(wide, static_cast<unsigned>(offset & 3U), bytes[i]);
            wide.sign_last = bytes[i];
            wide.sign_last_taken = true;
        }
    }
    wide.sign_offset = offset;
}

// The top byte repeats the low one's sign at one phase, both signs often,
// and far more often than at the other phase: 8-bit sound shows the same
// at both, and a silent channel beside a loud one only one sign.
bool signs_repeated(const WideSamples& wide)
{
    // Two channels alike: the rails of clipped sound, on one side beside
    // the sample before, look like signs.
    for (unsigned phase = 0; phase < 2; ++phase)
        if (2 * wide.sign_equal[phase] >= wide.sign_pairs[phase])
            return false;
    for (unsigned order = 0; order < 2; ++order)
        for (unsigned form = 0; form < 4; ++form)
            for (unsigned phase = 0; phase < 2; ++phase) {
                const unsigned long long seen = wide.sign_seen[order][form][phase];
                const unsigned long long* kept = wide.sign_kept[order][form][phase];
                const unsigned long long* other = wide.sign_kept[order][form][1 - phase];
                const unsigned long long both = kept[0] + kept[1];
                if (seen >= SIGN_FEWEST && 8 * both >= 7 * seen && 8 * kept[0] >= both &&
                    8 * kept[1] >= both && both >= 8 * (other[0] + other[1]) + SIGN_FEWEST)
                    return true;
            }
    return false;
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
    const std::size_t keep = min_of<std::size_t>(count, 3);
    for (std::size_t k = count - keep; k < count; ++k) {
        wide.last[0] = wide.last[1];
        wide.last[1] = wide.last[2];
        wide.last[2] = bytes[k];
    }
    wide.seen = static_cast<unsigned>(min_of<std::size_t>(wide.seen + keep, 3));
    add_sign_pairs(wide, bytes, count);
}

// One of the four phases steps smoothly, 4 bytes apart, and the others
// like noise: the top byte of 32-bit samples above three that are all but
// random. 8-bit sound, mono or stereo, steps alike at every phase.
bool one_phase_of_four_smooth(const WideSamples& wide)
{
    unsigned smooth = 0;
    for (unsigned p = 1; p < 4; ++p)
        if (wide.quad_steps[p] < wide.quad_steps[smooth])
            smooth = p;
    for (unsigned p = 0; p < 4; ++p) {
        const unsigned long long bytes = wide.quad_bytes[p];
        if (bytes < SIGN_FEWEST)
            return false;
        if (p == smooth)
            continue;
        // Each other phase noise-like, and twice the smooth one's steps.
        if (wide.quad_steps[p] < NOISY_STEP * bytes ||
            wide.quad_steps[p] < 2 * wide.quad_steps[smooth] + 256)
            return false;
    }
    return true;
}

bool wide_samples_seen(const WideSamples& wide)
{
    if (signs_repeated(wide) || one_phase_of_four_smooth(wide))
        return true;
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
