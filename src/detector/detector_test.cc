#include "detector/detector.h"
#include "detector/detector_parts.h"
#include "detector/detector_state.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "byte_lanes.h"
#include "sample_data.h"
#include "shared/min_max.h"
#include "shared/write_units.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The file's pieces in turn, of the sizes given, used in turn, from the
// start of each pass, as the program feeds them.
struct Pieces {
    const Bytes* bytes;
    const std::vector<std::size_t>* sizes;
    std::size_t next;
};

bool next_piece(void* source, unsigned long long offset, unsigned long long left,
                const unsigned char*& bytes, std::size_t& count)
{
    auto& pieces = *static_cast<Pieces*>(source);
    if (offset == 0)
        pieces.next = 0;
    const std::size_t size = (*pieces.sizes)[pieces.next++ % pieces.sizes->size()];
    bytes = pieces.bytes->data() + offset;
    count = static_cast<std::size_t>(min_of<unsigned long long>(size, left));
    return true;
}

// Feeds the whole file in pieces of the given sizes (0 among them: a piece
// of nothing), once per pass, through the loop the program uses; leaves
// the state in *kept when asked.
SampleVerdict probe(const Bytes& bytes, const std::vector<std::size_t>& pieces = {65536},
                    DetectorState* kept = nullptr)
{
    DetectorState own;
    DetectorState& state = kept != nullptr ? *kept : own;
    Pieces source = {&bytes, &pieces, 0};
    SampleVerdict verdict;
    EXPECT_TRUE(detector_probe(state, bytes.size(), next_piece, &source, verdict));
    return verdict;
}

// A sound-like signal in signed form: three tones under a slow swell that
// never falls silent, with a little noise, clipped at the rails.
Bytes tones(std::size_t size, unsigned seed = 1, double loudness = 90.0)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-2, 2);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto t = static_cast<double>(i);
        const double swell = 0.6 + 0.4 * std::sin(t / 5000.0);
        const double wave =
            std::sin(t / 7.0) + 0.5 * std::sin(t / 3.1 + 1.0) + 0.3 * std::sin(t / 17.0 + 2.0);
        long value = std::lround(loudness / 1.8 * swell * wave) + noise(random);
        value = value > 127 ? 127 : value < -128 ? -128 : value;
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
    }
    return bytes;
}

// Sound that ends in 2,000 bytes of a fade, or of a jump, into a hush
// below the zero (-13 to -3) that runs on for three pages more.
Bytes into_a_hush(const Bytes& sound, bool fading)
{
    const auto hush = [](std::size_t i) {
        return -8.0 + 5.0 * std::sin(static_cast<double>(i) / 9.0);
    };
    Bytes file = sound;
    constexpr std::size_t FADE = 2000;
    for (std::size_t i = 0; i < FADE; ++i) {
        const double k = static_cast<double>(i) / FADE;
        const double from = static_cast<signed char>(sound[i]);
        file.push_back(static_cast<unsigned char>(
            std::lround(fading ? (1.0 - k) * from + k * hush(i) : hush(i)) & 0xFF));
    }
    for (std::size_t i = FADE; i < FADE + 3 * PAGE; ++i)
        file.push_back(static_cast<unsigned char>(std::lround(hush(i)) & 0xFF));
    return file;
}

const char* name(SampleForm form)
{
    switch (form) {
    case SampleForm::signed_form:
        return "signed";
    case SampleForm::unsigned_form:
        return "unsigned";
    case SampleForm::unsigned_then_signed:
        return "unsigned then signed";
    case SampleForm::signed_then_unsigned:
        return "signed then unsigned";
    case SampleForm::mixed:
        return "mixed";
    case SampleForm::cannot_tell:
        break;
    }
    return "cannot tell";
}

TEST(Detector, NamesEachFormOfASound)
{
    for (const std::size_t size : {std::size_t{3000}, PAGE * 5, BLOCK * 3 + 1000}) {
        const Bytes sound = tones(size);
        EXPECT_EQ(probe(sound).form, SampleForm::signed_form) << size;
        EXPECT_EQ(probe(unsigned_form(sound, size)).form, SampleForm::unsigned_form) << size;
    }
}

TEST(Detector, PiecesOfAnySizeGiveTheSameVerdict)
{
    const Bytes sound = tones(BLOCK * 2 + 5000, 7);
    const std::vector<std::vector<std::size_t>> ways = {
        {1}, {2, 0, 3}, {15, 16, 17}, {31, 32, 33}, {PAGE - 1}, {BLOCK, 1}, {1 << 20}};
    // And sound that fades into a hush at the end, and out of one at the
    // start: whose edges the pieces may split.
    const Bytes hushed_end = into_a_hush(sound, true);
    const Bytes hushed_start(hushed_end.rbegin(), hushed_end.rend());
    const struct {
        const Bytes* bytes;
        std::size_t cut;
    } files[] = {{&sound, 0},      {&sound, PAGE * 3}, {&sound, BLOCK}, {&sound, sound.size()},
                 {&hushed_end, 0}, {&hushed_start, 0}};
    for (const auto& [bytes, cut] : files) {
        const Bytes file = unsigned_form(*bytes, cut);
        DetectorState at_once;
        const SampleVerdict whole = probe(file, {file.size()}, &at_once);
        EXPECT_NE(whole.form, SampleForm::cannot_tell) << cut;
        for (const auto& pieces : ways) {
            // The same passages too, not only the same answer.
            DetectorState in_pieces;
            const SampleVerdict verdict = probe(file, pieces, &in_pieces);
            for (unsigned reading = 0; reading < 2; ++reading) {
                EXPECT_EQ(detector_counts(in_pieces).strong[reading],
                          detector_counts(at_once).strong[reading]);
                EXPECT_EQ(detector_counts(in_pieces).loose[reading],
                          detector_counts(at_once).loose[reading]);
            }
            EXPECT_EQ(verdict.form, whole.form) << cut << " in pieces of " << pieces[0];
            EXPECT_EQ(verdict.low, whole.low) << cut << " in pieces of " << pieces[0];
            EXPECT_EQ(verdict.high, whole.high) << cut << " in pieces of " << pieces[0];
        }
    }
}

// A run cut off leaves a converted prefix up to a page or a block end; a run
// turning an unsigned file back leaves the other order. The span runs from
// the last sector before the cut that shows the first form to the first
// after it that shows the second: a cut at any byte between them leaves
// bytes that show the same.
struct CutCase {
    std::size_t size;
    std::size_t cut;
    std::size_t low; // 0 for cannot tell
    std::size_t high;
    // The page after the cut is silence with two stray passages through the
    // other form's zero, which a sector left converted would show too: the
    // span reaches past them.
    bool stray = false;
};

TEST(Detector, FindsWhereACutOffRunStopped)
{
    const CutCase cases[] = {
        {BLOCK * 3, PAGE, PAGE - 512, PAGE + 512},                 // the first page only
        {BLOCK * 3, PAGE * 9, PAGE * 9 - 512, PAGE * 9 + 512},     // a page inside a block
        {BLOCK * 3, BLOCK, PAGE * 16 - 1024, PAGE * 16 + 512},     // a block end, 1 byte short
        {BLOCK * 3, BLOCK * 2, PAGE * 32 - 1024, PAGE * 32 + 512}, // two blocks, 2 bytes short
        {BLOCK * 3 + 5000, BLOCK * 3, PAGE * 48 - 1024,
         PAGE * 48 + 512},                                    // all but a short last block
        {PAGE * 4, PAGE * 3, PAGE * 3 - 512, PAGE * 3 + 512}, // a short file, the last page left
        {BLOCK * 3 + 100, BLOCK * 3, 0, 0},                   // too little left to show
        {BLOCK * 3, PAGE * 9, PAGE * 9 - 512, PAGE * 10 + 512, true}, // strays past the cut
    };
    for (const CutCase& c : cases) {
        Bytes sound = tones(c.size, 3);
        if (c.stray) {
            std::fill(sound.begin() + static_cast<std::ptrdiff_t>(c.cut),
                      sound.begin() + static_cast<std::ptrdiff_t>(c.cut + PAGE), 0x00);
            for (const std::size_t at : {c.cut + 1000, c.cut + 3000})
                std::copy_n(Bytes{0x78, 0x7C, 0x84, 0x88}.begin(), 4,
                            sound.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const bool located = c.low != 0;
        const SampleVerdict forward = probe(unsigned_form(sound, c.cut));
        EXPECT_EQ(forward.form,
                  located ? SampleForm::unsigned_then_signed : SampleForm::cannot_tell)
            << c.cut;
        EXPECT_EQ(forward.low, c.low) << c.cut;
        EXPECT_EQ(forward.high, c.high) << c.cut;
        EXPECT_TRUE(!located || (c.low <= c.cut && c.cut <= c.high)) << c.cut;
        // The same run over the unsigned file: signed before, unsigned after.
        const SampleVerdict back = probe(unsigned_form(unsigned_form(sound, c.size), c.cut));
        EXPECT_EQ(back.form, located ? SampleForm::signed_then_unsigned : SampleForm::cannot_tell)
            << c.cut;
        EXPECT_EQ(back.low, c.low) << c.cut;
        EXPECT_EQ(back.high, c.high) << c.cut;
    }
}

// A cut inside a stretch with no passages shows nowhere in them: a quiet
// page at either end cannot tell. A block of silence inside the file shows
// no form, and the rest decides (after a power cut the copy is the cure,
// which no probe replaces); one flat at a rail meets the sound in a break,
// where a run could have stopped. Only digital
// silence of the file's own form at its ends, one byte value, counts as
// that form: converted, it would be a level at the rails. Dither between
// -1 and 0 does not: in the other reading it is a buzz from rail to rail.
TEST(Detector, AQuietStretchWhereACutCouldHideCannotTell)
{
    const Bytes sound = tones(BLOCK * 3, 5);
    const std::size_t end = BLOCK * 3;
    const struct {
        std::size_t from;
        std::size_t to;
        unsigned char fill;
        unsigned char every_other; // the fill of every other byte
        SampleForm form;
    } quiet[] = {
        {BLOCK, BLOCK * 2, 0x00, 0x00, SampleForm::signed_form}, // a silent block
        {BLOCK, BLOCK * 2, 0x80, 0x80, SampleForm::cannot_tell}, // a block flat at a rail
        {0, PAGE, 0x00, 0x00, SampleForm::signed_form},          // leading silence
        {end - PAGE, end, 0x00, 0x00, SampleForm::signed_form},  // trailing silence
        {end - PAGE, end, 0xFF, 0xFF, SampleForm::signed_form},
        {0, PAGE, 0x80, 0x80, SampleForm::cannot_tell},         // a first page converted
        {end - PAGE, end, 0x80, 0x80, SampleForm::cannot_tell}, // the last one left
        {0, PAGE, 0x06, 0x06, SampleForm::cannot_tell},         // a hum, no passage
        {end - PAGE, end, 0xF9, 0xF9, SampleForm::cannot_tell},
        {end - PAGE, end, 0x00, 0xFF, SampleForm::cannot_tell}, // dither, or a rail buzz
        {0, PAGE, 0x01, 0xFE, SampleForm::cannot_tell},
    };
    for (const auto& q : quiet) {
        Bytes file = sound;
        for (std::size_t i = q.from; i < q.to; ++i)
            file[i] = i % 2 ? q.every_other : q.fill;
        EXPECT_EQ(probe(file).form, q.form) << q.from << " " << int{q.fill};
        const SampleForm other =
            q.form == SampleForm::signed_form ? SampleForm::unsigned_form : q.form;
        EXPECT_EQ(probe(unsigned_form(file, file.size())).form, other)
            << q.from << " " << int{q.fill};
    }
}

// A quiet first or last page, a fade or a hiss of a few values near the
// zero, still shows its form: faint passages through that zero, which the
// other reading would have as jumps between its rails. Left in the other
// form by a cut-off run, the same page must keep the file from a whole
// answer.
TEST(Detector, AQuietEndPageShowsItsForm)
{
    const std::size_t end = BLOCK * 3;
    std::mt19937 random(11); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same hiss every run
    const auto fade = [](std::size_t i, std::size_t) {
        return std::lround(5.0 * std::sin(static_cast<double>(i) / 6.0));
    };
    const auto hiss = [&random](std::size_t, std::size_t) {
        return static_cast<long>(random() % 3) - 1;
    };
    const struct {
        const char* what;
        std::size_t from;
        std::function<long(std::size_t, std::size_t)> value;
    } quiet[] = {
        {"a fade in", 0, fade},
        {"a fade out", end - PAGE, fade},
        {"a hiss at the start", 0, hiss},
        {"a hiss at the end", end - PAGE, hiss},
    };
    for (const auto& q : quiet) {
        Bytes file = tones(end, 5);
        for (std::size_t i = q.from; i < q.from + PAGE; ++i)
            file[i] = static_cast<unsigned char>(q.value(i, q.from) & 0xFF);
        EXPECT_EQ(probe(file).form, SampleForm::signed_form) << q.what;
        const Bytes unsigned_file = unsigned_form(file, end);
        EXPECT_EQ(probe(unsigned_file).form, SampleForm::unsigned_form) << q.what;
        // Only the quiet page converted, or all but it: no whole answer.
        const bool at_start = q.from == 0;
        for (const Bytes& whole : {file, unsigned_file}) {
            const SampleVerdict v = probe(unsigned_form(whole, at_start ? PAGE : end - PAGE));
            EXPECT_NE(v.form, SampleForm::signed_form) << q.what << ": " << name(v.form);
            EXPECT_NE(v.form, SampleForm::unsigned_form) << q.what << ": " << name(v.form);
        }
    }
}

// Single passages set in signed silence, at the edges of what counts: the
// largest loose step, one past it, a side too short for a loose passage,
// and a faint one whose later side has a single sample.
TEST(Detector, CountsPassagesAtTheirEdges)
{
    const struct {
        const char* what;
        Bytes passage;
        unsigned long long loose;
        unsigned long long faint;
    } cases[] = {
        {"a step of 64", {0x20, 0x10, 0xD0, 0xCE}, 1, 0},
        {"a step of 65", {0x20, 0x10, 0xCF, 0xCE}, 0, 0},
        {"a side reaching 3", {0x02, 0xEC}, 0, 0},
        {"a faint step of 12", {0x05, 0x03, 0xF7}, 1, 1},
    };
    for (const auto& c : cases) {
        // Filled in place: GCC 12 takes an insert here for a copy out of bounds.
        Bytes file(40 + c.passage.size() + 40, 0x00);
        std::copy(c.passage.begin(), c.passage.end(), file.begin() + 40);
        DetectorState state;
        probe(file, {file.size()}, &state);
        EXPECT_EQ(detector_counts(state).loose[0], c.loose) << c.what;
        EXPECT_EQ(detector_counts(state).faint[0], c.faint) << c.what;
        EXPECT_EQ(detector_counts(state).strong[0] + detector_counts(state).strong[1] +
                      detector_counts(state).loose[1] + detector_counts(state).faint[1],
                  0U)
            << c.what;
    }
}

// A quiet walk in signed form between low and high, each value held for 1
// to hold samples: near zero it dithers, and its sides often stop at a
// crossing byte 1 from zero, at every place in a block of 32 pairs.
Bytes held_walk(std::size_t size, int low, int high, int hold, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> step(-2, 2);
    std::uniform_int_distribution<int> length(1, hold);
    Bytes bytes;
    int value = 0;
    while (bytes.size() < size) {
        value = std::clamp(value + step(random), low, high);
        bytes.insert(bytes.end(), static_cast<std::size_t>(length(random)),
                     static_cast<unsigned char>(value & 0xFF));
    }
    bytes.resize(size);
    return bytes;
}

// The scan tests 32 pairs at a time and passes over pairs that cannot
// count at all; one pair by itself goes through the plain test. Both must
// count the same, at every offset in a block and at a window's two ends,
// where the sides have less room.
TEST(Detector, AStretchCountsWhatItsPairsCountOneByOne)
{
    const struct {
        const char* what;
        int low;
        int high;
        int hold;
        unsigned char flip;
    } cases[] = {
        {"dither around zero", -2, 1, 1, 0x00},
        {"dither held for a few samples", -2, 1, 3, 0x00},
        {"a quiet walk", -6, 6, 2, 0x00},
        {"a quiet walk, converted", -6, 6, 4, 0x80},
        {"a louder walk held long", -40, 40, 6, 0x00},
    };
    for (const auto& c : cases) {
        unsigned long long counted = 0;
        for (unsigned seed = 1; seed <= 3; ++seed) {
            Bytes bytes = held_walk(3000, c.low, c.high, c.hold, seed);
            for (unsigned char& byte : bytes)
                byte ^= c.flip;
            for (const std::size_t start : {0U, 1U, 2U, 3U, 31U, 33U, 34U}) {
                const unsigned char* window = bytes.data() + start;
                const std::size_t size = bytes.size() - start - start % 5;
                PassageCounts whole;
                detector::Chunks chunks;
                detector::count_stretch(whole, chunks, window, size, 0, size - 1);
                PassageCounts each;
                for (std::size_t i = 0; i + 1 < size; ++i)
                    detector::count_passage(each, window, i, size);
                for (unsigned r = 0; r < 2; ++r) {
                    EXPECT_EQ(whole.strong[r], each.strong[r]) << c.what << " " << start;
                    EXPECT_EQ(whole.loose[r], each.loose[r]) << c.what << " " << start;
                    EXPECT_EQ(whole.faint[r], each.faint[r]) << c.what << " " << start;
                    counted += each.loose[r] + each.faint[r];
                }
            }
        }
        EXPECT_GT(counted, 0U) << c.what;
    }
}

// A clean ramp through zero and back, which holds exactly `passages`
// strong passages through the signed zero, between silent stretches, with
// passages through the unsigned zero set in signed silence among them
// (at either end, the break beside one could be a cut).
Bytes ramps(unsigned passages, unsigned against)
{
    Bytes bytes(40, 0);
    for (unsigned p = 0; p < passages; ++p) {
        for (int v = -40; v <= 40; v += 8)
            bytes.push_back(static_cast<unsigned char>((p % 2 ? -v - 1 : v) & 0xFF));
        bytes.insert(bytes.end(), 40, static_cast<unsigned char>(p % 2 ? 0x00 : 0xFF));
        for (unsigned a = 0; p == 1 && a < against; ++a) {
            bytes.insert(bytes.end(), {0x78, 0x7C, 0x84, 0x88});
            bytes.insert(bytes.end(), 40, 0x00);
        }
    }
    return bytes;
}

TEST(Detector, DecidesOnlyPastTheSignTestAndTheContradictionBound)
{
    // Ten events with none against pass a sign test at 1e-3 (2^-10); nine
    // do not. One against needs twenty for it (5 %).
    EXPECT_EQ(probe(ramps(9, 0)).form, SampleForm::cannot_tell);
    EXPECT_EQ(probe(ramps(10, 0)).form, SampleForm::signed_form);
    EXPECT_EQ(probe(ramps(19, 1)).form, SampleForm::cannot_tell);
    EXPECT_EQ(probe(ramps(20, 1)).form, SampleForm::signed_form);
    EXPECT_EQ(probe(unsigned_form(ramps(10, 0), 100000)).form, SampleForm::unsigned_form);
}

// A quiet part decides by its faint passages: five with none against, not
// four; with one against, the full decision.
TEST(Detector, FaintPassagesDecideFromFiveWithNoneAgainst)
{
    EXPECT_FALSE(detector::faint_decides(4, 0));
    EXPECT_TRUE(detector::faint_decides(5, 0));
    EXPECT_FALSE(detector::faint_decides(5, 1));
    EXPECT_TRUE(detector::faint_decides(20, 1));
}

Bytes repeat_pattern(const Bytes& pattern, std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = pattern[i % pattern.size()];
    return bytes;
}

// What has no form to find, or too little of one: each must be cannot tell.
TEST(Detector, ThinEvidenceCannotTell)
{
    std::vector<std::pair<std::string, Bytes>> files;
    files.emplace_back("empty", Bytes{});
    for (const std::size_t size : {1U, 2U, 16U, 17U, 31U, 32U, 33U, 100U})
        files.emplace_back("short sound of " + std::to_string(size), tones(size));
    for (int level = 0; level < 256; ++level)
        files.emplace_back("DC " + std::to_string(level),
                           Bytes(PAGE * 3, static_cast<unsigned char>(level)));
    // Two-level squares of every amplitude around both zeros, at a few
    // periods, and squares between any two levels.
    for (const int zero : {0, 128}) {
        for (int amplitude = 1; amplitude <= 128; ++amplitude) {
            for (const std::size_t half :
                 {std::size_t{1}, std::size_t{3}, std::size_t{8}, std::size_t{40}}) {
                Bytes pattern(half, static_cast<unsigned char>((zero + amplitude - 1) & 0xFF));
                pattern.insert(pattern.end(), half,
                               static_cast<unsigned char>((zero - amplitude) & 0xFF));
                files.emplace_back("square " + std::to_string(zero) + "+-" +
                                       std::to_string(amplitude) + "/" + std::to_string(half),
                                   repeat_pattern(pattern, BLOCK + PAGE));
            }
        }
    }
    for (int high = 0; high < 256; high += 5) {
        for (int low = 0; low < 256; low += 3) {
            Bytes pattern(6, static_cast<unsigned char>(high));
            pattern.insert(pattern.end(), 6, static_cast<unsigned char>(low));
            files.emplace_back("levels " + std::to_string(high) + "/" + std::to_string(low),
                               repeat_pattern(pattern, PAGE * 2));
        }
    }
    // Rail-to-rail buzz in unsigned form, a sound effect's clipping: in the
    // signed reading each jump between the rails is a step of 1 through
    // zero, but no smooth passage.
    std::mt19937 buzz(3); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same buzz every run
    Bytes rails;
    while (rails.size() < BLOCK) {
        rails.insert(rails.end(), {0x80, 0xFF, 0x00});
        rails.push_back(static_cast<unsigned char>(0x10 + buzz() % 0x30));
    }
    rails.resize(BLOCK);
    files.emplace_back("rail buzz", rails);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        Bytes noise(std::size_t{seed} * 40000);
        for (unsigned char& byte : noise)
            byte = static_cast<unsigned char>(random() & 0xFF);
        files.emplace_back("noise " + std::to_string(seed), noise);
    }
    const std::string words = "The probe reads a file and tells its form; caf\xC3\xA9 "
                              "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB1\xD0\xB0 \xE2\x80\x94 "
                              "0123456789 {}[]<>\r\n\tMORE TEXT, and more.\n";
    Bytes text;
    while (text.size() < BLOCK * 2)
        text.insert(text.end(), words.begin(), words.end());
    files.emplace_back("text", text);
    files.emplace_back("this executable", file_bytes("/proc/self/exe"));

    for (const auto& [what, bytes] : files) {
        EXPECT_EQ(probe(bytes).form, SampleForm::cannot_tell)
            << what << ": " << name(probe(bytes).form);
    }
}

TEST(Detector, AWrappedSignalIsNamedByTheFormItReadsAs)
{
    // A signed sound moved by half the circle wraps at every rail: byte for
    // byte it is an unsigned sound.
    const Bytes moved = unsigned_form(tones(BLOCK + 5000, 9));
    EXPECT_EQ(probe(moved).form, SampleForm::unsigned_form);
    // Too loud to fit, wrapping at its peaks: it passes through both zeros.
    Bytes loud(BLOCK);
    for (std::size_t i = 0; i < loud.size(); ++i)
        loud[i] = static_cast<unsigned char>(
            std::lround(200.0 * std::sin(static_cast<double>(i) / 9.0)) & 0xFF);
    EXPECT_EQ(probe(loud).form, SampleForm::cannot_tell);
}

// A tone at hz (sampled at 8000 Hz) gain times louder than fits, clipped
// at the rails, in signed form; rounded half to even, as Python does.
Bytes clipped_tone(std::size_t size, int hz, int gain, std::size_t from = 0)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        const double t = static_cast<double>(i + from) / 8000.0;
        double value = std::nearbyint(gain * 127.0 * std::sin(2.0 * std::numbers::pi * hz * t));
        value = value > 127.0 ? 127.0 : value < -128.0 ? -128.0 : value;
        bytes[i] = static_cast<unsigned char>(static_cast<int>(value) & 0xFF);
    }
    return bytes;
}

// A tone clipped in one form jumps from rail to rail, which the other
// reading sees as a small step through its zero; its own reading sees no
// passage there. Such a file may be untold, but never named the other form.
TEST(Detector, AClippedToneIsNeverTakenForTheOtherForm)
{
    struct Case {
        int hz;
        int gain;
        std::size_t size;
        std::size_t cut; // bytes converted from the start, 0 for none
    };
    static const Case cases[] = {
        {1444, 3, BLOCK * 2, 0},     {513, 7, 200000, 0},           {369, 7, BLOCK * 2, 0},
        {404, 7, BLOCK * 2, 0},      {453, 7, BLOCK * 2, 0},        {700, 5, BLOCK * 2, 0},
        {850, 9, BLOCK * 2, 0},      {1071, 5, BLOCK * 2, 0},       {1500, 3, BLOCK * 2, 0},
        {513, 7, 200000, BLOCK},     {404, 7, BLOCK * 2, BLOCK},    {404, 7, BLOCK * 2, PAGE * 2},
        {1444, 3, BLOCK * 2, BLOCK}, {516, 9, BLOCK * 2, PAGE * 2},
    };
    for (const Case& c : cases) {
        const Bytes tone = clipped_tone(c.size, c.hz, c.gain);
        for (const bool as_unsigned : {false, true}) {
            const Bytes file =
                unsigned_form(as_unsigned ? unsigned_form(tone, c.size) : tone, c.cut);
            const SampleForm right =
                c.cut == 0 ? (as_unsigned ? SampleForm::unsigned_form : SampleForm::signed_form)
                           : (as_unsigned ? SampleForm::signed_then_unsigned
                                          : SampleForm::unsigned_then_signed);
            const SampleVerdict verdict = probe(file);
            if (verdict.form != SampleForm::cannot_tell) {
                EXPECT_EQ(name(verdict.form), std::string(name(right)))
                    << c.hz << " Hz, gain " << c.gain << ", cut " << c.cut
                    << (as_unsigned ? ", unsigned" : ", signed");
            }
            if (c.cut != 0 && verdict.form == right) {
                EXPECT_LE(verdict.low, c.cut) << c.hz;
                EXPECT_GE(verdict.high, c.cut) << c.hz;
            }
        }
    }
    // Clean sound, then a clipped tone, all unsigned: the clipped part must
    // not pass for signed.
    Bytes mix(300000);
    for (std::size_t i = 0; i < 150000; ++i)
        mix[i] = static_cast<unsigned char>(std::nearbyint(
            100.0 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 8000.0)));
    const Bytes rest = clipped_tone(150000, 513, 7, 150000);
    std::copy(rest.begin(), rest.end(), mix.begin() + 150000);
    const SampleForm form = probe(unsigned_form(mix, mix.size())).form;
    EXPECT_TRUE(form == SampleForm::unsigned_form || form == SampleForm::cannot_tell) << name(form);
    // A sweep over frequencies and gains, both forms.
    for (int hz = 145; hz <= 2000; hz += 29) {
        for (const int gain : {3, 5, 7, 9}) {
            const Bytes tone = clipped_tone(BLOCK * 2, hz, gain);
            const SampleForm as_signed = probe(tone).form;
            const SampleForm as_unsigned = probe(unsigned_form(tone, tone.size())).form;
            EXPECT_TRUE(as_signed == SampleForm::signed_form ||
                        as_signed == SampleForm::cannot_tell)
                << hz << " Hz, gain " << gain << ": " << name(as_signed);
            EXPECT_TRUE(as_unsigned == SampleForm::unsigned_form ||
                        as_unsigned == SampleForm::cannot_tell)
                << hz << " Hz, gain " << gain << ": " << name(as_unsigned);
        }
    }
}

// A level clipped at the signed rail +127, converted, is 0xFF: signed
// silence. Cut off after it, the file opens with a run of signed silence
// beside sound that starts at the rail, so it is no whole signed file.
TEST(Detector, AConvertedRailLevelIsNoSilenceBeforeSound)
{
    Bytes file(PAGE * 2, 0x7F);
    const Bytes rest = tones(BLOCK * 2, 5);
    for (std::size_t i = 0; i < 64; ++i)
        file.push_back(static_cast<unsigned char>(127 - i));
    file.insert(file.end(), rest.begin(), rest.end());
    EXPECT_NE(name(probe(unsigned_form(file, PAGE * 2)).form),
              std::string(name(SampleForm::signed_form)));
    // Turned back the same way: the level at -128, converted, is 0x00.
    const Bytes other = unsigned_form(file, file.size());
    EXPECT_NE(name(probe(unsigned_form(other, PAGE * 2)).form),
              std::string(name(SampleForm::unsigned_form)));
}

// What a power cut leaves: the blocks confirmed converted, then pages
// further on that were written back and pages that were not. No answer may
// claim one form, or one boundary, of bytes that are not so.
TEST(Detector, PagesLeftConvertedAtRandomAreMixed)
{
    const Bytes sound = tones(BLOCK * 40, 6);
    std::mt19937 random(7); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same pages every run
    struct Case {
        std::size_t blocks; // converted from the start
        std::size_t pages;  // converted at random after them
    };
    for (const Case c : {Case{0, 100}, Case{0, 3}, Case{10, 1}, Case{10, 2}, Case{10, 50},
                         Case{25, 7}, Case{39, 1}}) {
        for (const bool turned_back : {false, true}) {
            Bytes file = unsigned_form(turned_back ? unsigned_form(sound, sound.size()) : sound,
                                       c.blocks * BLOCK);
            const std::size_t first = (c.blocks * BLOCK + PAGE - 1) / PAGE;
            const std::size_t last = file.size() / PAGE;
            for (std::size_t p = 0; p < c.pages; ++p) {
                const std::size_t page = first + random() % (last - first);
                convert_range(file, page * PAGE, (page + 1) * PAGE);
            }
            const SampleVerdict verdict = probe(file);
            const bool claims_one_form = verdict.form == SampleForm::signed_form ||
                                         verdict.form == SampleForm::unsigned_form;
            EXPECT_FALSE(claims_one_form)
                << c.blocks << " blocks, " << c.pages << " pages: " << name(verdict.form);
            EXPECT_FALSE(verdict.low == verdict.high && verdict.low != 0)
                << c.blocks << " blocks, " << c.pages << " pages: boundary at " << verdict.low;
            if (c.pages > 1 || c.blocks > 0) {
                EXPECT_EQ(name(verdict.form), std::string("mixed"))
                    << c.blocks << " blocks, " << c.pages << " pages";
            }
        }
    }
}

TEST(Detector, AFileThatChangedBetweenPassesCannotTell)
{
    const Bytes file = unsigned_form(tones(BLOCK * 2, 4), PAGE * 2);
    DetectorState state;
    detector_start(state, file.size());
    detector_feed(state, file.data(), file.size());
    ASSERT_TRUE(detector_end_pass(state));
    detector_feed(state, file.data(), file.size() - 1);
    ASSERT_FALSE(detector_end_pass(state));
    EXPECT_EQ(detector_verdict(state).form, SampleForm::cannot_tell);
}

// A second pass worked out from the counts the first kept at every sector,
// page and block end answers as a second read of the file does, and asks
// for no read, in just the room detector_kept_entries gives; with too
// little room for them, the file is read again. The
// cases: cut-off runs both ways (the span's pass), a file whole in one
// form whose quiet page leaves a cut for the faint passages to rule out
// (the cut checks' pass), power-cut pages, a file of one page.
TEST(Detector, ASecondPassFromTheKeptCountsAnswersAsARead)
{
    const Bytes sound = tones(BLOCK * 3 + 700, 6);
    // A faint last page.
    Bytes quiet = tones(BLOCK * 3, 5);
    for (std::size_t i = quiet.size() - PAGE; i < quiet.size(); ++i)
        quiet[i] = static_cast<unsigned char>(
            std::lround(3.0 * std::sin(static_cast<double>(i) / 6.0)) & 0xFF);
    // Cut off where the sound falls to a hush: whether a sector is hushed
    // bounds the span, and must come back with the kept counts.
    Bytes hushed = tones(BLOCK * 2, 7);
    for (std::size_t i = hushed.size() - 4 * PAGE; i < hushed.size(); ++i)
        hushed[i] = static_cast<unsigned char>(
            std::lround(0.25 * static_cast<signed char>(hushed[i])) & 0xFF);
    Bytes pages = sound;
    for (const std::size_t page : {std::size_t{7}, std::size_t{30}})
        for (std::size_t i = page * PAGE; i < page * PAGE + PAGE; ++i)
            pages[i] = static_cast<unsigned char>(pages[i] ^ 0x80U);
    const Bytes files[] = {unsigned_form(sound, PAGE * 9),
                           unsigned_form(unsigned_form(sound, sound.size()), BLOCK * 2),
                           quiet,
                           unsigned_form(quiet, quiet.size()),
                           pages,
                           unsigned_form(Bytes(sound.begin(), sound.begin() + PAGE), 1000),
                           unsigned_form(hushed, hushed.size() - 4 * PAGE + 100)};
    std::vector<unsigned> passes;
    for (const Bytes& file : files) {
        // Just the room the detector asks for this file.
        std::vector<CandidateCounts> room(detector_kept_entries(file.size()));
        DetectorState read_again;
        const SampleVerdict twice = probe(file, {65536}, &read_again);
        for (const std::size_t entries : {room.size(), std::size_t{3}}) {
            DetectorState state;
            detector_keep_counts(state, room.data(), entries);
            detector_start(state, file.size());
            detector_feed(state, file.data(), file.size());
            const bool again = detector_end_pass(state);
            EXPECT_EQ(again, entries < room.size() && read_again.pass > 1) << entries;
            if (again) {
                detector_feed(state, file.data(), file.size());
                EXPECT_FALSE(detector_end_pass(state));
            }
            const SampleVerdict once = detector_verdict(state);
            EXPECT_EQ(once.form, twice.form) << name(twice.form) << ", " << entries;
            EXPECT_EQ(once.low, twice.low);
            EXPECT_EQ(once.high, twice.high);
            EXPECT_EQ(state.pass, read_again.pass);
        }
        passes.push_back(read_again.pass);
    }
    // Each kind of second pass is among the cases.
    EXPECT_EQ(passes, (std::vector<unsigned>{2, 2, 2, 2, 1, 1, 2}));
}

// What each byte of a file of size bytes in the signed form (or not) is
// after a run converted the first cut of them: true for signed.
std::vector<bool> cut_off_truth(std::size_t size, std::size_t cut, bool as_signed)
{
    std::vector<bool> truth(size, as_signed);
    for (std::size_t i = 0; i < cut && i < size; ++i)
        truth[i] = !as_signed;
    return truth;
}

// Whether what an answer claims holds of every byte: truth[i] is true for a
// byte in signed form.
bool claim_holds(const SampleVerdict& v, const std::vector<bool>& truth)
{
    const auto all = [&](std::size_t from, std::size_t to, bool form) {
        return std::all_of(truth.begin() + static_cast<std::ptrdiff_t>(from),
                           truth.begin() + static_cast<std::ptrdiff_t>(to),
                           [form](bool b) { return b == form; });
    };
    const std::size_t size = truth.size();
    switch (v.form) {
    case SampleForm::cannot_tell:
    case SampleForm::mixed:
        return true;
    case SampleForm::signed_form:
        return all(0, size, true);
    case SampleForm::unsigned_form:
        return all(0, size, false);
    case SampleForm::unsigned_then_signed:
        return v.low <= v.high && v.high <= size && all(0, v.low, false) && all(v.high, size, true);
    case SampleForm::signed_then_unsigned:
        return v.low <= v.high && v.high <= size && all(0, v.low, true) && all(v.high, size, false);
    }
    return false;
}

// A quiet tail shorter than a block, a pause or a fade, is decided with the
// rest of the file: its faint passages agree with it.
TEST(Detector, AQuietLastBlockAgreesWithTheRest)
{
    for (const std::size_t tail : {std::size_t{160}, std::size_t{3000}}) {
        Bytes file = tones(BLOCK * 4, 8);
        for (std::size_t i = 0; i < tail; ++i)
            file.push_back(static_cast<unsigned char>(
                std::lround(2.6 * std::sin(static_cast<double>(i) / 5.0)) & 0xFF));
        EXPECT_EQ(name(probe(file).form), std::string("signed")) << tail;
        EXPECT_EQ(name(probe(unsigned_form(file)).form), std::string("unsigned")) << tail;
    }
}

// What a power cut leaves at the disk's sectors: a prefix of whole blocks,
// then 1 to 8 sectors of 512 bytes at random converted; both forms, so
// that half are a file being turned back. 200 states from mt19937 seed 37,
// files of 2 KiB to 3 blocks; each sector of these tones holds sound.
TEST(Detector, SectorsLeftConvertedAtRandomAreNeverMisnamed)
{
    std::mt19937 random(37); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same states every run
    for (int n = 0; n < 200; ++n) {
        const std::size_t size = 2048 + random() % (3 * BLOCK - 2048);
        const bool as_signed = n % 2 == 0;
        Bytes file = tones(size, 9 + static_cast<unsigned>(n));
        std::vector<bool> truth(size, as_signed);
        if (!as_signed)
            file = unsigned_form(file);
        const std::size_t blocks = random() % (size / BLOCK + 1);
        convert_range(file, 0, blocks * BLOCK);
        for (std::size_t i = 0; i < blocks * BLOCK && i < size; ++i)
            truth[i] = !as_signed;
        const std::size_t first = (blocks * BLOCK + 511) / 512;
        const std::size_t last = (size + 511) / 512;
        const std::size_t sectors = 1 + random() % 8;
        for (std::size_t k = 0; first < last && k < sectors; ++k) {
            const std::size_t from = (first + random() % (last - first)) * 512;
            if (truth[from] != as_signed)
                continue;
            convert_range(file, from, from + 512);
            for (std::size_t i = from; i < from + 512 && i < size; ++i)
                truth[i] = !as_signed;
        }
        const SampleVerdict v = probe(file);
        EXPECT_TRUE(claim_holds(v, truth))
            << "state " << n << " of " << size << ", " << blocks << " blocks: " << name(v.form)
            << " " << v.low << " to " << v.high;
    }
}

// A run cut off at any byte, by another converter or a dd: inside the
// first and the last page too, where the tones fade in and out. Every
// answer must hold; a span must hold the cut. 100 cuts from mt19937 seed
// 41, in both orders.
TEST(Detector, ACutAtAnyByteNearTheEndsLiesInsideTheAnswer)
{
    Bytes sound = tones(BLOCK, 12);
    for (std::size_t i = 0; i < PAGE; ++i) {
        const double fade = static_cast<double>(i) / PAGE;
        for (const std::size_t at : {i, sound.size() - 1 - i})
            sound[at] = static_cast<unsigned char>(
                std::lround(fade * static_cast<signed char>(sound[at])) & 0xFF);
    }
    std::mt19937 random(41); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same cuts every run
    for (int n = 0; n < 100; ++n) {
        const std::size_t offset = 1 + random() % (PAGE - 1);
        const std::size_t cut = n % 2 == 0 ? offset : sound.size() - offset;
        for (const bool as_signed : {true, false}) {
            const Bytes whole = as_signed ? sound : unsigned_form(sound);
            const std::vector<bool> truth = cut_off_truth(whole.size(), cut, as_signed);
            const SampleVerdict v = probe(unsigned_form(whole, cut));
            EXPECT_TRUE(claim_holds(v, truth))
                << "cut at " << cut << ": " << name(v.form) << " " << v.low << " to " << v.high;
        }
    }
}

// Tools pad a clip with a run of 0x00 or 0x80; the run shows no form, so
// the clip is its own form or cannot tell, never converted part-way.
TEST(Detector, APaddedClipIsItsOwnFormOrCannotTell)
{
    const Bytes clip = tones(20000, 13);
    for (const unsigned pad : {0x00U, 0x80U}) {
        for (const std::size_t run : {std::size_t{1}, std::size_t{160}, PAGE, BLOCK}) {
            for (const bool as_signed : {true, false}) {
                Bytes file = as_signed ? clip : unsigned_form(clip);
                file.insert(file.end(), run, static_cast<unsigned char>(pad));
                const std::string form = name(probe(file).form);
                EXPECT_TRUE(form == (as_signed ? "signed" : "unsigned") || form == "cannot tell")
                    << run << " of " << pad << ": " << form;
            }
        }
    }
}

} // namespace

namespace {

// The disk's sector, where a power cut leaves bytes converted.
constexpr std::size_t ONE_SECTOR = 512;

// Clips of the tones joined end to end, as a game's sounds lie in one
// file: each fades out into silence (0x00) that runs on past a sector
// edge for a few sectors, and the next opens at a loud sample right at
// that edge. Such a join is a break at a sector's edge, as a converted run
// leaves; a long file holds many. Clip lengths from mt19937 seeded by
// seed, 20,000 to 60,000 bytes.
Bytes joined_clips(std::size_t clips, unsigned seed)
{
    std::mt19937 random(seed); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same clips every run
    Bytes file;
    for (std::size_t k = 0; k < clips; ++k) {
        const std::size_t size = 20000 + random() % 40000;
        Bytes clip = tones(size + 400, seed + static_cast<unsigned>(k), 120.0);
        // The first loud sample, where the clip starts.
        std::size_t from = 0;
        while (std::abs(static_cast<signed char>(clip[from])) < 100)
            ++from;
        clip.erase(clip.begin(), clip.begin() + static_cast<std::ptrdiff_t>(from));
        clip.resize(size);
        for (std::size_t i = 0; i < 1024; ++i) {
            unsigned char& byte = clip[size - 1 - i];
            byte = static_cast<unsigned char>(
                std::lround(static_cast<double>(i) / 1024.0 * static_cast<signed char>(byte)) &
                0xFF);
        }
        file.insert(file.end(), clip.begin(), clip.end());
        const std::size_t edge = (file.size() / ONE_SECTOR + 1 + random() % 4) * ONE_SECTOR;
        file.resize(edge, 0x00);
    }
    return file;
}

// A stretch that never crosses either zero, quiet sound far off it (a DC
// offset): sectors of it hold no passage, whichever form they are in.
void put_level(Bytes& file, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        file[i] = static_cast<unsigned char>(
            40 + std::lround(3.0 * std::sin(static_cast<double>(i) / 9.0)));
}

} // namespace

// A join in the sound beside a sector with no passage is no cut: a run
// left converted there would leave a break at both of its ends. But two
// breaks around sectors that show no reading, or one where such sectors
// reach the file's end, are what a power cut leaves, and keep the whole
// answer back. Every answer must hold of every byte; the joined clips from
// seeds 50 and 51, 12 of them (about 480 KiB).
TEST(Detector, AJoinInTheSoundIsNoCutButAConvertedLevelIs)
{
    const Bytes clips = joined_clips(12, 50);
    Bytes levelled = joined_clips(12, 51);
    const std::size_t level = levelled.size() / 2 / ONE_SECTOR * ONE_SECTOR;
    put_level(levelled, level - 3 * ONE_SECTOR - 100, level + 6 * ONE_SECTOR + 100);
    const std::size_t tail = levelled.size();
    Bytes level_at_end = levelled;
    put_level(level_at_end, tail - 8 * ONE_SECTOR - 100, tail);
    const struct {
        const char* what;
        const Bytes* file;
        std::size_t from; // the bytes converted
        std::size_t to;
        const char* answer; // in signed form; "" for any that holds
    } cases[] = {
        {"joined clips", &clips, 0, 0, "signed"},
        {"joined clips, a run cut off", &clips, 0, 3 * BLOCK, "unsigned then signed"},
        {"a level", &levelled, 0, 0, "signed"},
        {"a level, two sectors converted", &levelled, level, level + 2 * ONE_SECTOR, ""},
        {"a level, its first sectors", &levelled, level - 3 * ONE_SECTOR, level, ""},
        {"a level at the end, its last sectors", &level_at_end, tail - 3 * ONE_SECTOR, tail, ""},
    };
    for (const auto& c : cases) {
        for (const bool as_signed : {true, false}) {
            Bytes file = as_signed ? *c.file : unsigned_form(*c.file);
            std::vector<bool> truth(file.size(), as_signed);
            convert_range(file, c.from, c.to);
            for (std::size_t i = c.from; i < c.to; ++i)
                truth[i] = !as_signed;
            const SampleVerdict v = probe(file);
            EXPECT_TRUE(claim_holds(v, truth))
                << c.what << ": " << name(v.form) << " " << v.low << " to " << v.high;
            std::string answer = c.answer;
            if (!as_signed && answer == "signed")
                answer = "unsigned";
            if (!as_signed && answer == "unsigned then signed")
                answer = "signed then unsigned";
            if (!answer.empty())
                EXPECT_EQ(name(v.form), answer) << c.what << ", signed " << as_signed;
            else
                EXPECT_NE(v.form, as_signed ? SampleForm::signed_form : SampleForm::unsigned_form)
                    << c.what;
        }
    }
}

// A pause at the end of a long file, too quiet for a passage, does not
// agree with the rest by itself: read the other way, its bytes are a loud
// square wave at that form's rails with a little noise on it, which a run
// that stopped at the last block end may have left unconverted. Nor do a
// two-value buzz there, a level off to one side, or the pause converted.
TEST(Detector, AQuietEndMayBeALoudSquareOfTheOtherForm)
{
    const Bytes sound = tones(BLOCK * 4, 8);
    Bytes pause(160);
    Bytes buzz(160);
    Bytes level(160);
    Bytes pause_then_level; // a level too, past a page end: the cut there
    for (std::size_t i = 0; i < pause.size(); ++i) {
        const double wave = std::sin(static_cast<double>(i) / 6.0);
        // -1 to 1, and once up to 6: no side below zero reaches far
        // enough for a passage, and the bump takes it past the silence.
        long value = std::lround(1.4 * wave);
        if (i >= 60 && i < 100)
            value = std::max(
                value,
                std::lround(6.0 * std::sin(std::numbers::pi * static_cast<double>(i - 60) / 40.0)));
        pause[i] = static_cast<unsigned char>(value & 0xFF);
        buzz[i] = i % 2 == 0 ? 0x00 : 0xFF;
        level[i] = static_cast<unsigned char>(std::lround(6.0 + 4.0 * wave));
    }
    pause_then_level = pause;
    for (std::size_t i = 0; i < PAGE; ++i)
        pause_then_level.push_back(level[i % level.size()]);
    const struct {
        const char* what;
        const Bytes* tail;
        bool converted;
        const char* answer; // in signed form; "" for any that holds
    } cases[] = {
        {"a pause through zero", &pause, false, "cannot tell"},
        {"the pause converted", &pause, true, ""},
        {"a buzz of -1 and 0", &buzz, false, "cannot tell"},
        {"a level off zero", &level, false, "cannot tell"},
        {"a pause, then a level off zero", &pause_then_level, false, "cannot tell"},
    };
    for (const auto& c : cases) {
        for (const bool as_signed : {true, false}) {
            Bytes file = sound;
            file.insert(file.end(), c.tail->begin(), c.tail->end());
            std::vector<bool> truth(file.size(), as_signed);
            if (!as_signed)
                file = unsigned_form(file);
            if (c.converted) {
                convert_range(file, sound.size(), file.size());
                for (std::size_t i = sound.size(); i < file.size(); ++i)
                    truth[i] = !as_signed;
            }
            const SampleVerdict v = probe(file);
            EXPECT_TRUE(claim_holds(v, truth)) << c.what << ": " << name(v.form);
            std::string answer = c.answer;
            if (!as_signed && answer == "signed")
                answer = "unsigned";
            if (!answer.empty()) {
                EXPECT_EQ(name(v.form), answer) << c.what << ", signed " << as_signed;
            }
        }
    }
}

namespace {

// A loud square wave at the rails of the signed form, period samples a
// half-wave, with up to noise steps off each rail: a chip tune's note.
// Read the other way it is a quiet buzz through the zero, byte for byte.
// With a swell, its level falls and rises by that share at 5 Hz (at
// 11,025 samples a second), and the noise lies either side of it.
Bytes rail_square(std::size_t size, std::size_t period, int noise, unsigned seed,
                  double swell = 0.0)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> off(0, noise);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        int value = (i / period) % 2 == 0 ? 127 - off(random) : -128 + off(random);
        if (swell > 0.0) {
            const double level =
                1.0 - swell * (0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * 5.0 *
                                                    static_cast<double>(i) / 11025.0));
            const double rail = (i / period) % 2 == 0 ? 127.0 : -128.0;
            value =
                std::clamp(static_cast<int>(std::lround(level * rail)) + jitter(random), -128, 127);
        }
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
    }
    return bytes;
}

// Sound that opens or closes with such a square, whole and cut off inside
// it (the bytes before the cut converted): the square read the other way
// is the quiet end of the converted part, with a break or the rails'
// wrap at the cut. Whole, the answer is the sound's form or cannot tell,
// never a span; cut, every answer must hold. Squares in the sizes and
// periods of a review's generator that found wrong answers; noise from
// mt19937 seeded by the case's index, cuts at a third, at a half, at the
// last sector end inside the square and 20 bytes from its far edge.
TEST(Detector, ASquareAtTheRailsAtAnEndIsNoQuietEnd)
{
    const struct {
        std::size_t size;
        std::size_t period;
        int noise;
        bool at_end;
        bool after_a_hush; // the sound ends in a hush of -2 and 0 before it
        double swell = 0.0;
    } squares[] = {
        {5000, 4, 6, true, false},
        {9000, 64, 3, true, false},
        {2000, 3, 3, true, false},
        {511, 16, 6, true, false},
        {300, 8, 3, true, false},
        {50, 2, 2, true, false},
        {4096, 8, 6, false, false},
        {4096, 4, 3, false, false},
        {600, 4, 1, false, false},
        {300, 2, 1, false, false},
        {5000, 33, 6, false, false},
        {9000, 8, 3, false, false},
        {9000, 3, 3, true, true},
        {5000, 16, 6, true, true},
        // A swell of 12 % and noise take the square past 16 from the other
        // reading's zero, though not past 32.
        {9000, 5, 4, true, true, 0.12},
        {9000, 5, 4, true, false, 0.12},
        {9000, 5, 4, false, false, 0.12},
        {4096, 13, 4, true, false, 0.12},
    };
    unsigned seed = 0;
    for (const auto& s : squares) {
        Bytes sound = tones(40000, 15);
        if (s.after_a_hush)
            for (std::size_t i = 0; i < 300; ++i)
                sound.push_back(i / 16 % 2 == 0 ? 0xFE : 0x00);
        const Bytes square = rail_square(s.size, s.period, s.noise, ++seed, s.swell);
        Bytes file = s.at_end ? sound : square;
        file.insert(file.end(), s.at_end ? square.begin() : sound.begin(),
                    s.at_end ? square.end() : sound.end());
        const std::size_t from = s.at_end ? sound.size() : 0;
        const std::size_t to = from + s.size;
        const std::size_t last_sector = (to - 1) / ONE_SECTOR * ONE_SECTOR;
        std::vector<std::size_t> cuts = {from + s.size / 3, from + s.size / 2,
                                         s.at_end ? to - 20 : from + 20};
        if (last_sector > from)
            cuts.push_back(last_sector);
        const std::string what = std::to_string(s.size) + " at the " +
                                 (s.at_end ? "end" : "start") + ", period " +
                                 std::to_string(s.period) + ", noise " + std::to_string(s.noise);
        for (const bool as_signed : {true, false}) {
            const Bytes whole = as_signed ? file : unsigned_form(file);
            const std::string form = name(probe(whole).form);
            EXPECT_TRUE(form == (as_signed ? "signed" : "unsigned") || form == "cannot tell")
                << what << ", whole: " << form;
            for (const std::size_t cut : cuts) {
                const std::vector<bool> truth = cut_off_truth(whole.size(), cut, as_signed);
                const SampleVerdict v = probe(unsigned_form(whole, cut));
                EXPECT_TRUE(claim_holds(v, truth))
                    << what << ", cut at " << cut << ": " << name(v.form) << " " << v.low << " to "
                    << v.high;
            }
        }
    }
}

} // namespace

namespace {

// Sound that fades into a hush below the zero, too quiet and too far off
// it for the faint passages to decide the cuts there: a cut inside would
// leave a break, and there is none, so the file keeps its form. The same
// hush after a jump, as a square of the other form would begin, does not.
TEST(Detector, SoundFadingIntoAHushKeepsItsForm)
{
    for (const bool fading : {true, false}) {
        const Bytes file = into_a_hush(tones(BLOCK, 16), fading);
        for (const bool as_signed : {true, false}) {
            const std::string form = name(probe(as_signed ? file : unsigned_form(file)).form);
            EXPECT_EQ(form, fading ? (as_signed ? "signed" : "unsigned") : "cannot tell")
                << (fading ? "fading" : "jumping") << ", signed " << as_signed;
        }
    }
}

} // namespace

namespace {

// Sound cut off where a pause of its own begins, the sound jumping into
// it: read in the converted form, the pause left as it was is a level at
// the rails the sound jumps to, which a cut leaves there as well as sound
// does. Pauses of -6 and of -2 to 2, after the sound and before it; cut
// at the pause's edge, and 2 bytes off it into the pause.
TEST(Detector, SoundCutWhereItsPauseBeginsIsNoWholeForm)
{
    const Bytes sound = tones(30000, 17);
    // Before the pause the sound runs backwards, so that it leaves the
    // pause with the same jump it makes into it at the end.
    const Bytes backwards(sound.rbegin(), sound.rend());
    std::mt19937 random(19); // NOLINT(cert-msc32-c,cert-msc51-cpp): the same pause every run
    for (const int dither : {0, 2}) {
        Bytes pause(1500);
        for (auto& byte : pause)
            byte = static_cast<unsigned char>(
                (dither == 0 ? -6 : static_cast<int>(random() % 5) - 2) & 0xFF);
        for (const bool at_end : {true, false}) {
            Bytes file = at_end ? sound : pause;
            file.insert(file.end(), at_end ? pause.begin() : backwards.begin(),
                        at_end ? pause.end() : backwards.end());
            const std::size_t edge = at_end ? sound.size() : pause.size();
            for (const std::size_t cut : {edge, at_end ? edge + 2 : edge - 2}) {
                for (const bool as_signed : {true, false}) {
                    const Bytes whole = as_signed ? file : unsigned_form(file);
                    // At the end the sound before the cut is converted; at
                    // the start the pause before it.
                    const std::vector<bool> truth = cut_off_truth(whole.size(), cut, as_signed);
                    const SampleVerdict v = probe(unsigned_form(whole, cut));
                    EXPECT_TRUE(claim_holds(v, truth))
                        << "dither " << dither << (at_end ? ", at the end" : ", at the start")
                        << ", cut at " << cut << ": " << name(v.form) << " " << v.low << " to "
                        << v.high;
                }
            }
        }
    }
}

} // namespace
