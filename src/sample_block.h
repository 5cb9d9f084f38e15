// The sample block: one statically reserved 64 KiB area and the three
// operations that move a sample file through it.
#pragma once

#include <cstdint>
#include <cstdio>

// Most bytes one block holds: the largest 16-bit block count, one less
// than the 64 KiB of sample_block.
inline constexpr std::uint16_t BLOCK_LIMIT = 0xFFFF;

extern unsigned char sample_block[BLOCK_LIMIT + 1];

// Reads up to BLOCK_LIMIT bytes from the stream's current position into
// sample_block; returns how many arrived. A short count means end of file
// or a failed read: the stream's error indicator tells which.
std::uint16_t read_block(std::FILE* stream);

// Converts the first count bytes of sample_block from signed to unsigned
// 8-bit samples (each byte plus 128, modulo 256). Its own inverse.
void flip_block(std::uint16_t count);

// Writes the first count bytes of sample_block back at the position the
// block was read from. Returns how many of them reached the file: count, or
// fewer when the reposition or the write failed (a write can stop part-way).
std::uint16_t write_block(std::FILE* stream, const std::fpos_t& start, std::uint16_t count);

// Whether a write_block that failed also failed to put the block's old
// bytes back, where a system's write_block does that itself (DOS, which
// commits each block alone): then the disk has failed under the block.
// Elsewhere the block loop puts a failed stretch back, and this is false.
bool block_put_back_failed(std::FILE* stream);
