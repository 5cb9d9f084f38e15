// Sample bytes for the tests, and their expected unsigned form.
#pragma once

#include <cstddef>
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

// The first `count` bytes in unsigned form (all of them by default), the
// rest as they were. Worked out as the sum, not the tool's bit toggle.
inline std::string unsigned_form(std::string bytes, std::size_t count = std::string::npos)
{
    for (std::size_t i = 0; i < count && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((static_cast<unsigned char>(bytes[i]) + 128) % 256);
    return bytes;
}
