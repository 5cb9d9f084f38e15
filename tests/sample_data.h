// Sample bytes for the tests, and their expected unsigned form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Every byte value (given 256 bytes or more), in a pattern that shifts every
// 257 bytes so that no two blocks look alike.
inline std::string signed_sample(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 257) & 0xFF);
    return bytes;
}

// Bytes from..to (to the end at most) of a std::string or a vector of
// bytes turned to the other form, in place: what a page written back by a
// cut-off run holds. Worked out as the sum, not the tool's bit toggle.
template <typename Bytes> void convert_range(Bytes& bytes, std::size_t from, std::size_t to)
{
    using Byte = typename Bytes::value_type;
    for (std::size_t i = from; i < to && i < bytes.size(); ++i)
        bytes[i] = static_cast<Byte>((static_cast<unsigned char>(bytes[i]) + 128) % 256);
}

// The first `count` bytes in unsigned form (all of them by default), the
// rest as they were: what a run cut off after count bytes leaves. Over
// unsigned bytes, it turns them back.
template <typename Bytes> Bytes unsigned_form(Bytes bytes, std::size_t count = SIZE_MAX)
{
    convert_range(bytes, 0, count);
    return bytes;
}
