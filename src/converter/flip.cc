#include "converter/flip.h"

// On x86-64 the flip runs twice as fast with 32-byte vectors, which not
// every processor has: build both and let the loader pick, once, at start.
// GCC and Clang name the versions differently for a function seen from
// other files, so the versions belong to a function of this file alone.
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
#define FLIP_VERSIONS __attribute__((target_clones("avx2", "default")))
#else
#define FLIP_VERSIONS
#endif

// GCC's vector loop, unrolled, no longer hangs its speed on where the loop
// happens to be placed. Clang unrolls the vector loop by itself, and asked
// to unroll, it unrolls the scalar loop instead and does not vectorise it.
#if defined(__GNUC__) && !defined(__clang__)
#define UNROLL_FLIP _Pragma("GCC unroll 4")
#else
#define UNROLL_FLIP
#endif

namespace {

FLIP_VERSIONS void flip_bytes(unsigned char* bytes, std::size_t count)
{
    // Toggling the top bit is the same as adding 128 modulo 256. A plain
    // loop with a size_t index, so the compiler vectorises it.
    UNROLL_FLIP
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] ^= 0x80U;
}

} // namespace

void flip_block(unsigned char* bytes, std::size_t count)
{
    flip_bytes(bytes, count);
}
