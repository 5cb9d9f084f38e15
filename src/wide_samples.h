// Telling 16-, 24- and 32-bit PCM from 8-bit sound. In wide samples only
// the top byte of each moves smoothly; the low bytes are close to noise,
// unrelated to the same byte of the sample before. So the steps between
// bytes 2 or 3 apart are small in one phase of the stream and large in
// another (32-bit samples show it 2 apart: half their bytes are noise). 8-bit sound has no such
// phases: mono steps alike at every offset, and stereo moves smoothly in both channels. Plain data
// of a fixed size, for DOS.
#pragma once

#include <cstddef>

struct WideSamples {
    unsigned char last[3] = {}; // the bytes before the next piece, newest last
    unsigned seen = 0;          // how many of last hold bytes, up to 3
    // The offset of the next byte modulo 2 and 3, kept by counting so that
    // no 64-bit division is needed.
    unsigned phase[2] = {};
    // For each distance (2, 3 bytes): the sum of the steps between bytes
    // that far apart, by the later byte's phase, and their count.
    unsigned long long steps[2][3] = {};
    unsigned long long count[2][3] = {};
    unsigned long long rows = 0; // rows of bytes taken in whole so far
};

// Adds the next count bytes of the file, in order from offset 0.
void wide_samples_feed(WideSamples& wide, const unsigned char* bytes, std::size_t count);

// Whether the bytes so far look like samples wider than 8 bits.
bool wide_samples_seen(const WideSamples& wide);
