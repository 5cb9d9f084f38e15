#include "detector/detector.h"
#include "detector/detector_state.h"
#include "detector/wide_samples.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/min_max.h"
#include "sox_bytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

SampleForm probe(const Bytes& bytes, std::size_t piece)
{
    static DetectorState state;
    return detector_probe_bytes(state, bytes.data(), bytes.size(), piece).form;
}

struct Case {
    const char* what;
    const char* sox_arguments;
    SampleForm form;
};

// 16-bit tones that the detector without this check called signed or
// unsigned (both byte orders), wider ones, and 8-bit sound beside them,
// stereo too, which keeps its verdict.
const Case CASES[] = {
    {"16-bit LE tone", "-n -r 11025 -L -b 16 -e signed -t raw - synth 2 sine 1000 vol 0.5",
     SampleForm::cannot_tell},
    {"16-bit BE tone", "-n -r 11025 -B -b 16 -e signed -t raw - synth 2 sine 1000 vol 0.5",
     SampleForm::cannot_tell},
    {"16-bit unsigned LE fast tone",
     "-n -r 11025 -L -b 16 -e unsigned -t raw - synth 2 sine 2000 vol 0.5",
     SampleForm::cannot_tell},
    {"16-bit unsigned BE tone",
     "-n -r 11025 -B -b 16 -e unsigned -t raw - synth 2 sine 1000 vol 0.25",
     SampleForm::cannot_tell},
    {"16-bit LE low tone", "-n -r 22050 -L -b 16 -e signed -t raw - synth 2 sine 500 vol 0.25",
     SampleForm::cannot_tell},
    {"24-bit tone", "-n -r 11025 -L -b 24 -e signed -t raw - synth 2 sine 1000 vol 0.5",
     SampleForm::cannot_tell},
    {"32-bit tone", "-n -r 11025 -L -b 32 -e signed -t raw - synth 2 sine 1000 vol 0.5",
     SampleForm::cannot_tell},
    {"8-bit stereo signed",
     "-n -r 22050 -c 2 -b 8 -e signed -t raw - synth 1 sine 440 sine 660 vol 0.25",
     SampleForm::signed_form},
    {"8-bit stereo unsigned",
     "-n -r 22050 -c 2 -b 8 -e unsigned -t raw - synth 1 sine 440 sine 660 vol 0.25",
     SampleForm::unsigned_form},
    {"8-bit stereo loud, fast",
     "-n -r 11025 -c 2 -b 8 -e signed -t raw - synth 1 sine 2000 sine 2500 vol 0.5 fade 0.05 1 "
     "0.05",
     SampleForm::signed_form},
    {"8-bit mono",
     "-n -r 11025 -b 8 -e unsigned -t raw - synth 1 sine 2000 sine 2500 vol 0.5 fade 0.05 1 0.05",
     SampleForm::unsigned_form},
    // Quiet 16-bit sound: the top byte only repeats the low byte's sign.
    {"16-bit LE quiet tone", "-n -r 11025 -L -b 16 -e signed -t raw - synth 2 sine 300 vol 0.003",
     SampleForm::cannot_tell},
    {"16-bit unsigned BE quiet noise",
     "-R -n -r 11025 -B -b 16 -e unsigned -t raw - synth 2 pinknoise lowpass 500 vol 0.004",
     SampleForm::cannot_tell},
    // Both channels alike and clipped: a rail beside a sample on its side
    // is no sign byte.
    {"8-bit stereo from mono, clipped",
     "-R -n -r 11025 -c 2 -b 8 -e signed -t raw - synth 2 brownnoise gain 6",
     SampleForm::signed_form},
};

TEST(WideSamples, SixteenBitAndWiderGetNoFormAndEightBitKeepsIt)
{
    for (const Case& c : CASES) {
        const Bytes bytes = sox(c.sox_arguments);
        if (bytes.empty()) {
            const char* ci = std::getenv("CI");
            ASSERT_FALSE(ci != nullptr && std::string(ci) == "true") << "sox is missing";
            GTEST_SKIP() << "sox is missing (apt-get install sox)";
        }
        // Odd pieces, so that the steps across piece ends count too.
        for (std::size_t piece : {std::size_t{65536}, std::size_t{3}, std::size_t{4097}})
            EXPECT_EQ(probe(bytes, piece), c.form) << c.what << ", pieces of " << piece;
    }
}

// The sums by phase do not depend on how the file is cut into pieces: each
// matches the steps counted one byte at a time (in a file short enough to
// be taken whole).
TEST(WideSamples, PiecesOfAnySizeSumTheSameSteps)
{
    Bytes bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * i * 7 + i / 3);
    unsigned long long steps[2][3] = {};
    unsigned long long count[2][3] = {};
    for (std::size_t w = 0; w < 2; ++w) {
        for (std::size_t i = w + 2; i < bytes.size(); ++i) {
            const int d = (bytes[i] - bytes[i - w - 2] + 256) % 256;
            steps[w][i % (w + 2)] += static_cast<unsigned long long>(d < 128 ? d : 256 - d);
            ++count[w][i % (w + 2)];
        }
    }
    for (std::size_t piece : {1U, 3U, 5U, 47U, 48U, 49U, 53U, 12289U, 65536U}) {
        WideSamples wide;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            wide_samples_feed(wide, bytes.data() + at,
                              min_of<std::size_t>(piece, bytes.size() - at));
        for (std::size_t w = 0; w < 2; ++w) {
            for (std::size_t p = 0; p < w + 2; ++p) {
                EXPECT_EQ(wide.steps[w][p], steps[w][p]) << "pieces of " << piece;
                EXPECT_EQ(wide.count[w][p], count[w][p]) << "pieces of " << piece;
            }
        }
    }
}

// The sign pairs, taken whole at first and then in runs, do not depend on
// how the file is cut into pieces either.
TEST(WideSamples, PiecesOfAnySizeTakeTheSameSignPairs)
{
    Bytes bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i % 2 == 0 ? i * 13 / 7 : (i / 700 % 2) * 255);
    WideSamples whole;
    wide_samples_feed(whole, bytes.data(), bytes.size());
    EXPECT_GT(whole.sign_pairs[0] + whole.sign_pairs[1], 65536U);
    for (std::size_t piece : {1U, 3U, 63U, 64U, 65U, 511U, 4097U, 65536U}) {
        WideSamples wide;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            wide_samples_feed(wide, bytes.data() + at,
                              min_of<std::size_t>(piece, bytes.size() - at));
        for (unsigned phase = 0; phase < 2; ++phase) {
            EXPECT_EQ(wide.sign_pairs[phase], whole.sign_pairs[phase]) << "pieces of " << piece;
            EXPECT_EQ(wide.sign_equal[phase], whole.sign_equal[phase]) << "pieces of " << piece;
            EXPECT_EQ(wide.quad_steps[phase], whole.quad_steps[phase]) << "pieces of " << piece;
            EXPECT_EQ(wide.quad_steps[phase + 2], whole.quad_steps[phase + 2])
                << "pieces of " << piece;
            for (unsigned order = 0; order < 2; ++order)
                for (unsigned form = 0; form < 4; ++form) {
                    EXPECT_EQ(wide.sign_seen[order][form][phase],
                              whole.sign_seen[order][form][phase])
                        << "pieces of " << piece;
                    EXPECT_EQ(wide.sign_kept[order][form][phase][0],
                              whole.sign_kept[order][form][phase][0])
                        << "pieces of " << piece;
                }
        }
    }
}

} // namespace
