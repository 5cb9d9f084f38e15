// The two units a conversion reaches the disk in. zurpa writes a block at
// a time, so a run that failed stops at a block's end; the system writes
// the file back a page at a time, so a power cut leaves whole pages
// converted or not. The probe's detector looks for a cut at both, and the
// tests cut their files there: one definition each, for all of them. Only
// sizes: the detector uses them and must not depend on zurpa's I/O, so the
// block's own header (sample_block.h) takes its limit from here.
#pragma once

#include <cstddef>
#include <cstdint>

// Most bytes one block holds: the largest 16-bit block count, one less
// than the 64 KiB of the block.
inline constexpr std::uint16_t BLOCK_LIMIT = 0xFFFF;

// zurpa's block, as a size.
inline constexpr std::size_t BLOCK = BLOCK_LIMIT;

// The write-back page: a cut-off write-back leaves whole pages.
inline constexpr std::size_t PAGE = 4096;
