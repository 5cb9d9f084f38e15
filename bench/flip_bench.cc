// How fast flip_block converts one full block held in cache.
#include <chrono>
#include <cstdio>

#include "converter/flip.h"
#include "converter/sample_block.h"

namespace {

// Aligned as zurpa's own block is.
alignas(64) unsigned char block[BLOCK_LIMIT + 1];

} // namespace

int main()
{
    constexpr int ROUNDS = 20000;
    for (int warm = 0; warm < 100; ++warm)
        flip_block(block, BLOCK_LIMIT);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < ROUNDS; ++round) {
        flip_block(block, BLOCK_LIMIT);
        // Keep the compiler from folding rounds together.
        asm volatile("" : : "r"(block) : "memory");
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double bytes = double{BLOCK_LIMIT} * ROUNDS;
    std::printf("flip_block: %.1f bytes/ns over a %u-byte block (%.2f us a block)\n",
                bytes / (took.count() * 1e9), unsigned{BLOCK_LIMIT}, took.count() * 1e6 / ROUNDS);
    return 0;
}
