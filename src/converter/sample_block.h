// The sample block: one statically reserved 64 KiB area and the four
// operations that move a sample file through it. Each system keeps the
// block where it can reach it fastest: in the program's memory where there
// is a C library (src/hosted/), in a segment of its own on DOS (src/dos/).
#pragma once

#include "shared/write_units.h" // BLOCK_LIMIT, the most bytes one block holds

#include <cstdint>
#include <cstdio>

// Reads up to BLOCK_LIMIT bytes from the stream's current position into
// the block; returns how many arrived. A short count means end of file or
// a failed read: the stream's error indicator tells which.
std::uint16_t read_block(std::FILE* stream);

// Flips the first count bytes of the block: flip_block (src/converter/flip.h) on
// Linux and Windows, a loop over the block's own segment on DOS.
void flip_sample_block(std::uint16_t count);

struct Sample;

// Writes the first count bytes of the block back into the sample at the
// position the block was read from. Returns how many of them reached the
// file: count, or fewer when the reposition or the write failed (a write
// can stop part-way).
std::uint16_t write_block(Sample& sample, const std::fpos_t& start, std::uint16_t count);

// Whether a write_block that failed also failed to put the block's old
// bytes back, where a system's write_block does that itself (DOS, which
// commits each block alone): then the disk has failed under the block.
// Elsewhere the block loop puts a failed stretch back, and this is false.
bool block_put_back_failed(std::FILE* stream);
