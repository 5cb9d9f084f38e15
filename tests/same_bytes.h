// Byte strings compared so that a failure says what differs: both lengths,
// how many bytes differ, and where the first and last differences lie,
// with a few bytes from the first of them; never the megabytes around it.
//
//   EXPECT_PRED_FORMAT2(same_bytes, read_file(file), unsigned_form(sample));
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

// Up to eight bytes of bytes from offset, in hex, or "the end" when it
// ends there.
inline std::string bytes_at(std::string_view bytes, std::size_t offset)
{
    if (offset >= bytes.size())
        return "the end";
    std::string shown;
    for (std::size_t i = offset; i < bytes.size() && i < offset + 8; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(bytes[i]));
        if (!shown.empty())
            shown += ' ';
        shown += hex;
    }
    return shown;
}

inline testing::AssertionResult same_bytes(const char* actual_expression,
                                           const char* expected_expression, std::string_view actual,
                                           std::string_view expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    const std::size_t longer = actual.size() > expected.size() ? actual.size() : expected.size();
    std::size_t first = longer;
    std::size_t last = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < longer; ++i) {
        if (i < actual.size() && i < expected.size() && actual[i] == expected[i])
            continue;
        if (first == longer)
            first = i;
        last = i;
        ++count;
    }
    return testing::AssertionFailure()
           << actual_expression << " differs from " << expected_expression << ": " << actual.size()
           << " bytes against " << expected.size() << "; " << count << " differ, from byte "
           << first << " to byte " << last << "; at byte " << first << ": "
           << bytes_at(actual, first) << " against " << bytes_at(expected, first);
}
