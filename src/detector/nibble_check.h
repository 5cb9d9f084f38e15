// Telling 4-bit ADPCM codes, two to a byte (MS ADPCM's data), from 8-bit
// sound. Such codes read as bytes pass now and then as a noisy signed
// signal; but each byte's two nibbles are two codes of one law, so the two
// halves of the bytes are spread alike, while in 8-bit sound the top half
// follows the level and the bottom half is spread evenly.
#pragma once

#include <cstddef>

struct NibbleCounts {
    unsigned long long high[16] = {}; // bytes counted by their top nibble
    unsigned long long low[16] = {};  // and by their bottom one
    unsigned long long bytes = 0;     // bytes counted
    // The bytes left out of those counts: [0] at 0x00 or 0xFF, [1] at 0x7F
    // or 0x80, each form's silence and the other's rails.
    unsigned long long edges[2] = {};
};

// Counts the next count bytes, which start at offset in the file: all of
// the first 64 KiB, then every 8th byte, which keeps the law and the time.
void nibbles_feed(NibbleCounts& counts, unsigned long long offset, const unsigned char* bytes,
                  std::size_t count);

// Whether the bytes counted could be 4-bit codes: the top nibbles, in
// either reading of the top bit, spread like the bottom ones within what
// chance leaves.
bool nibbles_alike(const NibbleCounts& counts);
