// The memory routines that GCC may call even in freestanding code, and
// strcmp for the probe's options.
#include <stddef.h>

extern "C" {

void* memcpy(void* to, const void* from, size_t size)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    while (size-- > 0)
        *out++ = *in++;
    return to;
}

void* memmove(void* to, const void* from, size_t size)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    // Going upward is right only when the destination starts below the source; otherwise an
    // overlapping source byte would be overwritten before it is read.
    if (out < in) {
        while (size-- > 0)
            *out++ = *in++;
    } else {
        // The test has already lowered size, so it indexes the last byte not yet moved: 3 gives 2,
        // 1, 0.
        while (size-- > 0)
            out[size] = in[size];
    }
    return to;
}

void* memset(void* to, int byte, size_t size)
{
    auto* out = static_cast<unsigned char*>(to);
    while (size-- > 0)
        *out++ = static_cast<unsigned char>(byte);
    return to;
}

int memcmp(const void* a, const void* b, size_t size)
{
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (size_t i = 0; i < size; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

int strcmp(const char* a, const char* b)
{
    // Checking a alone for the end is enough: if b ends first, its zero differs from a's byte.
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    // Unsigned, so 0x80 sorts above 0x7F; "ab" against "a" gives 98.
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

} // extern "C"
