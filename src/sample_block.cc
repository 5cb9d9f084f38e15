#include "sample_block.h"

#include <cstddef>

// Zero at start and never allocated: the whole block lives for the process.
unsigned char sample_block[BLOCK_LIMIT + 1];

std::uint16_t read_block(std::FILE* stream)
{
    // One request; fread never delivers more than BLOCK_LIMIT, so the count fits.
    return static_cast<std::uint16_t>(std::fread(sample_block, 1, BLOCK_LIMIT, stream));
}

// On x86-64 the flip runs twice as fast with 32-byte vectors, which not
// every processor has: build both and let the loader pick, once, at start.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define FLIP_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define FLIP_VERSIONS
#endif

FLIP_VERSIONS void flip_block(std::uint16_t count)
{
    // Toggling the top bit is the same as adding 128 modulo 256. A plain
    // loop with a size_t index, so the compiler vectorises it; unrolled, its
    // speed no longer hangs on where the loop happens to be placed.
#pragma GCC unroll 4
    for (std::size_t i = 0; i < count; ++i)
        sample_block[i] ^= 0x80u;
}

std::uint16_t write_block(std::FILE* stream, const std::fpos_t& start, std::uint16_t count)
{
    if (count == 0)
        return 0;
    // The reposition also lets an update stream pass from reading to writing.
    if (std::fsetpos(stream, &start) != 0)
        return 0;
    // Unbuffered, fwrite's count is what the system took.
    return static_cast<std::uint16_t>(std::fwrite(sample_block, 1, count, stream));
}
