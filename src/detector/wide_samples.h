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
    // Quiet 16-bit samples, most of them within -128..127, have a top byte
    // that only repeats the sign of the low one (0x00 or 0xFF), and a low
    // byte that moves as smoothly as 8-bit sound: the steps show no phase.
    // So, for each pair of neighbours read as low and top byte, in either
    // order, in each of the four forms (either byte's top bit toggled, by
    // signedness and by a conversion), taking the top byte at each phase:
    // how often the top byte was 0x00 or 0xFF in that form beside a low
    // byte clear of zero, and how often it then was the low byte's sign,
    // by that sign. Indexed [order][form][phase]; order 0 is the low byte
    // first (little-endian).
    unsigned long long sign_seen[2][4][2] = {};
    unsigned long long sign_kept[2][4][2][2] = {};
    // The pairs taken, and those of two equal bytes, by the later byte's
    // phase: 8-bit stereo made from mono repeats each byte.
    unsigned long long sign_pairs[2] = {};
    unsigned long long sign_equal[2] = {};
    // 32-bit samples show a smooth top byte above three all but random
    // ones only 4 bytes apart: by the byte's offset modulo 4, the bytes
    // taken with the 4 before them taken too, and the sum of their steps
    // from the byte 4 before; those 4 bytes, by that offset, and how many
    // of them are this run's.
    unsigned long long quad_bytes[4] = {};
    unsigned long long quad_steps[4] = {};
    unsigned char quad_last[4] = {};
    unsigned quad_run = 0;
    unsigned long long sign_offset = 0; // the offset of the next byte
    unsigned char sign_last = 0;        // the byte before it
    bool sign_last_taken = false;       // and whether that one was taken
};

// Adds the next count bytes of the file, in order from offset 0.
void wide_samples_feed(WideSamples& wide, const unsigned char* bytes, std::size_t count);

// Whether the bytes so far look like samples wider than 8 bits.
bool wide_samples_seen(const WideSamples& wide);
