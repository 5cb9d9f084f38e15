#include "hosted/block_memory.h"

#include "converter/flip.h"

// Zero at start and never allocated: the whole block lives for the process.
// Aligned to a cache line, so no 32-byte store of the flip straddles two.
alignas(64) unsigned char sample_block[BLOCK_LIMIT + 1];

std::uint16_t read_block(std::FILE* stream)
{
    // One request; fread never delivers more than BLOCK_LIMIT, so the count fits.
    return static_cast<std::uint16_t>(std::fread(sample_block, 1, BLOCK_LIMIT, stream));
}

void flip_sample_block(std::uint16_t count)
{
    flip_block(sample_block, count);
}

std::uint16_t write_block(Sample& sample, const std::fpos_t& start, std::uint16_t count)
{
    if (count == 0)
        return 0;
    // The reposition also lets an update stream pass from reading to writing.
    if (std::fsetpos(sample.stream, &start) != 0)
        return 0;
    return static_cast<std::uint16_t>(write_sample(sample, sample_block, count));
}

bool block_put_back_failed(std::FILE* /*stream*/)
{
    return false;
}
