// Sample bytes for the probe's tests: a sound that passes smoothly through
// its zero as real audio does, and bytes with no form at all.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// Two tones under a slow swell, in signed form, never near the rails: each
// block of the file holds many passages through zero.
inline std::string sound_sample(std::size_t size)
{
    const double pi = std::acos(-1.0);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        const double t = static_cast<double>(i);
        const double swell = 0.55 + 0.45 * std::sin(2 * pi * t / 20011.0);
        const double tone = 0.7 * std::sin(2 * pi * t / 37.3) + 0.3 * std::sin(2 * pi * t / 11.7);
        const long value = std::lround(100.0 * swell * tone);
        bytes[i] = static_cast<char>(static_cast<unsigned long>(value) & 0xFFU);
    }
    return bytes;
}

// Bytes from a fixed-seed generator: no form can be told from them.
inline std::string noise_sample(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245U + 12345U;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}
