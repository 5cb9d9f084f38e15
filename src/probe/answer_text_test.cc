// The answer's text, which the console's line and the page both show.
#include "probe/answer_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "probe/probe_status.h"

namespace {

struct TextCase {
    SampleVerdict verdict;
    const char* text;
    int status;
};

TEST(AnswerText, SaysEachVerdictInTheProbesWords)
{
    constexpr unsigned long long MOST = ~0ULL;
    // Part-way cases spell out too_short only to reach the two offsets behind it in the
    // initializer; verdict_text looks at the second word before the reason, so no reason shows in
    // their text.
    const TextCase cases[] = {
        {{SampleForm::signed_form}, "signed", PROBE_SIGNED},
        {{SampleForm::unsigned_form}, "unsigned", PROBE_UNSIGNED},
        {{SampleForm::mixed}, "mixed signed and unsigned", PROBE_PART_WAY},
        {{SampleForm::cannot_tell, TellReason::clipped},
         "cannot tell (clipped at the rails)",
         PROBE_CANNOT_TELL},
        {{SampleForm::signed_then_unsigned, TellReason::too_short, 0, 65536},
         "signed to byte 0, unsigned from byte 65536",
         PROBE_PART_WAY},
        // Offsets past 32 bits, as a large file has.
        {{SampleForm::unsigned_then_signed, TellReason::too_short, 4294967296ULL, MOST},
         "unsigned to byte 4294967296, signed from byte 18446744073709551615",
         PROBE_PART_WAY},
    };
    for (const TextCase& c : cases) {
        char text[ANSWER_TEXT_SIZE];
        // The call fills text before the next line compares it; c.text names the failing case, and
        // the loop goes on to the rest.
        EXPECT_EQ(verdict_text(c.verdict, text, sizeof text), c.status) << c.text;
        EXPECT_STREQ(text, c.text);
    }
}

TEST(AnswerText, SaysHeadersAndUnreadableFiles)
{
    char text[ANSWER_TEXT_SIZE];
    EXPECT_EQ(header_text({"IFF 8SVX", false}, text, sizeof text), PROBE_HEADER);
    EXPECT_STREQ(text, "IFF 8SVX file, not a raw sample");
    // The flag alone swaps "not a raw sample" for the advice.
    EXPECT_EQ(header_text({"gzip", true}, text, sizeof text), PROBE_HEADER);
    EXPECT_EQ(std::string(text),
              "gzip file, converted by mistake: run zurpa on it once more to restore it");
    // The buffer still holds the longer gzip answer; the terminating null hides its tail.
    EXPECT_EQ(unreadable_text(text, sizeof text), PROBE_CANNOT_READ);
    EXPECT_STREQ(text, "cannot read");
}

// A room too small gets the text's start, ended, and nothing past it.
TEST(AnswerText, IsCutToItsRoom)
{
    char text[16];
    std::memset(text, '#', sizeof text);
    const SampleVerdict verdict = {SampleForm::signed_then_unsigned, TellReason::too_short, 10, 20};
    // Of the 16 bytes only 12 are offered: 11 characters and the null at text[11], so text[12]
    // must keep its '#'. The status comes from the verdict's words, not from what fitted, and
    // survives the cut.
    EXPECT_EQ(verdict_text(verdict, text, 12), PROBE_PART_WAY);
    EXPECT_STREQ(text, "signed to b");
    EXPECT_EQ(text[12], '#');
}

} // namespace
