#include "probe/answer_text.h"

#include <cstdio>

#include "probe/probe_status.h"
#include "probe/verdict_words.h"

// A text cut short by size is still the answer's start, and the room is
// made for the longest: snprintf's count is not needed.

int verdict_text(const SampleVerdict& verdict, char* text, std::size_t size)
{
    const VerdictWords words = verdict_words(verdict);
    if (words.second != nullptr)
        static_cast<void>(std::snprintf(text, size, "%s to byte %llu, %s from byte %llu",
                                        words.first, verdict.low, words.second, verdict.high));
    else if (words.reason != nullptr)
        static_cast<void>(std::snprintf(text, size, "%s (%s)", words.first, words.reason));
    else
        static_cast<void>(std::snprintf(text, size, "%s", words.first));
    return words.status;
}

int header_text(const HeaderFound& found, char* text, std::size_t size)
{
    static_cast<void>(std::snprintf(text, size, "%s file, %s", found.format,
                                    found.converted ? CONVERTED_HEADER : "not a raw sample"));
    return PROBE_HEADER;
}

int unreadable_text(char* text, std::size_t size)
{
    static_cast<void>(std::snprintf(text, size, "cannot read"));
    return PROBE_CANNOT_READ;
}
