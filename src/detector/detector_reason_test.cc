// Why a file is cannot tell: one file of each kind the reasons name, made
// here or by SoX, and the reason its line gives.

#include "detector/detector.h"
#include "detector/detector_state.h"
#include "probe/verdict_words.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound_sample.h"
#include "sox_bytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct Case {
    const char* what;
    Bytes bytes; // empty: made by SoX from sox_arguments
    const char* sox_arguments;
    const char* reason;
};

std::vector<Case> cases()
{
    const char* none = "";
    return {
        {"an empty file", {}, none, "too short"},
        {"a short noise", bytes_of(noise_sample(300)), none, "too short"},
        {"noise", bytes_of(noise_sample(100000)), none, "noise or no 8-bit PCM"},
        {"unsigned silence", Bytes(100000, 0x80), none, "silence or a constant"},
        {"a constant", Bytes(100000, 0x33), none, "silence or a constant"},
        {"a short tone", {}, "-n -r 8000 -t s8 - synth 0.02 sine 440 vol 0.5", "too short"},
        {"a square wave",
         {},
         "-n -r 8000 -t s8 - synth 2 square 440 vol 0.7",
         "silence or a constant"},
        {"a faint tone", {}, "-n -r 8000 -t s8 - synth 20 sine 440 gain -36", "too faint"},
        {"a tone driven into clipping",
         {},
         "-n -r 8000 -t s8 - synth 2 sine 440 gain 20",
         "clipped at the rails"},
        {"16-bit PCM",
         {},
         "-n -r 8000 -t s16 -L - synth 2 sine 440 gain -6",
         "16-bit or wider PCM"},
        // Told wide only 4 bytes apart: a smooth top byte above three noisy.
        {"32-bit PCM",
         {},
         "-R -n -r 11025 -B -b 32 -e unsigned -t raw - synth 2 pinknoise lowpass 400 vol 0.3",
         "16-bit or wider PCM"},
    };
}

TEST(TellReason, EachKindOfFileSaysWhy)
{
    static DetectorState state;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.sox_arguments[0] != '\0' ? sox(c.sox_arguments) : c.bytes;
        if (c.sox_arguments[0] != '\0' && bytes.empty())
            GTEST_SKIP() << "sox could not run";
        const SampleVerdict verdict = detector_probe_bytes(state, bytes.data(), bytes.size(), 4096);
        ASSERT_EQ(verdict.form, SampleForm::cannot_tell);
        const VerdictWords words = verdict_words(verdict);
        ASSERT_NE(words.reason, nullptr);
        EXPECT_STREQ(words.reason, c.reason);
        EXPECT_EQ(words.status, PROBE_CANNOT_TELL);
    }
}

// The other answers carry no reason: their lines stay as they were.
TEST(TellReason, OnlyCannotTellHasOne)
{
    for (const SampleForm form : {SampleForm::signed_form, SampleForm::unsigned_form,
                                  SampleForm::unsigned_then_signed, SampleForm::mixed}) {
        SampleVerdict verdict;
        verdict.form = form;
        EXPECT_EQ(verdict_words(verdict).reason, nullptr);
    }
}

} // namespace
