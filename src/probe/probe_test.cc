// The probe's pass loop on an in-memory file whose reads fail on demand.
#include "probe/probe_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "fake_file.h"
#include "sample_data.h"
#include "shared/write_units.h"
#include "sound_sample.h"

namespace {

struct Outcome {
    bool read = false;
    SampleVerdict verdict;
};

FakeFile fake_of(const std::string& bytes)
{
    FakeFile file;
    file.bytes = bytes;
    return file;
}

// Opens the fake file as the program reads a file: each fread one read.
std::FILE* open_unbuffered(FakeFile& file)
{
    std::FILE* stream = open_fake(file);
    EXPECT_NE(stream, nullptr);
    if (stream != nullptr)
        static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
    return stream;
}

Outcome probe_fake(FakeFile& file, unsigned long long length, std::size_t piece_size)
{
    std::vector<unsigned char> piece(piece_size);
    std::FILE* stream = open_unbuffered(file);
    Outcome outcome;
    outcome.read = probe_stream(stream, length, piece.data(), piece.size(), outcome.verdict);
    std::fclose(stream);
    return outcome;
}

// The form the pass loop finds in the bytes when nothing gets in its way.
SampleForm form_read_plainly(const std::string& bytes)
{
    FakeFile file = fake_of(bytes);
    const Outcome outcome = probe_fake(file, bytes.size(), 65536);
    EXPECT_TRUE(outcome.read);
    return outcome.verdict.form;
}

// A fault to make in a fake file, and what it stands for.
struct Fault {
    const char* what;
    std::function<void(FakeFile&)> make;
};

// A fake file of the bytes, with the fault made in it.
FakeFile faulty_file(const std::string& bytes, const Fault& fault)
{
    FakeFile file = fake_of(bytes);
    fault.make(file);
    return file;
}

// Whatever the detector makes of the bytes, the bytes not all read are no
// answer.
TEST(ProbeStream, AFileNotReadToItsLengthIsNotAnswered)
{
    const std::string sample = sound_sample(200000);
    const std::vector<Fault> faults = {
        {"a read fails in the second block", [](FakeFile& f) { f.fail_read_at = 70000; }},
        {"a read fails at the last byte", [](FakeFile& f) { f.fail_read_at = f.bytes.size() - 1; }},
        {"the file was cut short after its length was taken",
         [](FakeFile& f) { f.bytes.resize(150000); }},
        {"its position cannot be told", [](FakeFile& f) { f.fail_position_query = true; }},
    };
    for (const Fault& fault : faults) {
        FakeFile file = faulty_file(sample, fault);
        const Outcome outcome = probe_fake(file, sample.size(), 65536);
        EXPECT_FALSE(outcome.read) << fault.what;
    }
}

// A file that grew after its length was taken is read to that length.
TEST(ProbeStream, BytesPastTheLengthAreNotRead)
{
    FakeFile file = fake_of(sound_sample(100000) + std::string(100000, '\x7F'));
    const Outcome outcome = probe_fake(file, 100000, 65536);
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(file.pos, 100000U);
}

// The answer is the file's, not the reads': pieces of any size give the
// file's known form, boundary included. The span of a cut runs from the
// sector before it to the sector after it, so that a cut at any byte
// between them lies inside it.
TEST(ProbeStream, EveryPieceSizeGivesTheKnownAnswer)
{
    const std::string sound = sound_sample(300000);
    struct Case {
        const char* what;
        std::string bytes;
        unsigned long long low; // for a part-way answer, where it turns
        unsigned long long high;
        SampleForm form;
        TellReason reason = TellReason::too_short; // for cannot tell
    };
    const Case cases[] = {
        {"sound", sound, 0, 0, SampleForm::signed_form},
        {"converted", unsigned_form(sound), 0, 0, SampleForm::unsigned_form},
        {"cut at a block", unsigned_form(sound, BLOCK), BLOCK - 1023, BLOCK + 513,
         SampleForm::unsigned_then_signed},
        {"cut at a page", unsigned_form(sound, PAGE * 2), PAGE * 2 - 512, PAGE * 2 + 512,
         SampleForm::unsigned_then_signed},
        {"noise", noise_sample(100000), 0, 0, SampleForm::cannot_tell, TellReason::not_pcm},
    };
    for (const Case& c : cases) {
        for (std::size_t piece :
             {std::size_t{1}, PAGE - 1, BLOCK, std::size_t{65536}, c.bytes.size()}) {
            FakeFile file = fake_of(c.bytes);
            const Outcome outcome = probe_fake(file, c.bytes.size(), piece);
            ASSERT_TRUE(outcome.read) << c.what << ", " << piece;
            EXPECT_EQ(outcome.verdict.form, c.form) << c.what << ", " << piece;
            EXPECT_EQ(outcome.verdict.low, c.low) << c.what << ", " << piece;
            EXPECT_EQ(outcome.verdict.high, c.high) << c.what << ", " << piece;
            if (c.form == SampleForm::cannot_tell) {
                EXPECT_EQ(outcome.verdict.reason, c.reason) << c.what << ", " << piece;
            }
        }
    }
}

// The progress's clock and screen: a clock that moves on by tick at each
// look, and the text written to the error stream.
unsigned long fake_now = 0;
unsigned long fake_tick = 0;
std::string fake_screen;

unsigned long fake_clock()
{
    fake_now += fake_tick;
    return fake_now;
}

void fake_write(const char* text)
{
    fake_screen += text;
}

ProbeProgress fake_progress(unsigned long start, unsigned long long length, const char* name)
{
    fake_now = start;
    fake_tick = 0;
    fake_screen.clear();
    ProbeProgress progress;
    progress.clock = fake_clock;
    progress.write = fake_write;
    progress.start = start;
    progress.length = length;
    progress_name(progress, name, NameCharset::utf8);
    return progress;
}

// Nothing for a file's first second; then its name and the share of the
// pass, written again only when it changes, over the longer text before
// it; at the end, blanks and back to the line's start.
TEST(ProbeProgress, ShownAfterASecondAndRewrittenInPlace)
{
    struct Step {
        const char* what;
        unsigned long now;
        bool next_pass;
        std::size_t count; // read in this step; SIZE_MAX ends the file
        const char* shows;
    };
    const Step steps[] = {
        {"under a second", 10999, false, 100, ""},
        {"a second", 11000, false, 100, "\rkick.raw: 20%"},
        {"the same share", 11100, false, 4, ""},
        {"a new share", 11200, false, 296, "\rkick.raw: 50%"},
        {"the next pass", 11300, true, 100, "\rkick.raw: pass 2, 10%"},
        {"the same share of the pass after", 11400, true, 100, "\rkick.raw: pass 3, 10%"},
        {"a shorter text", 11450, true, 0, "\rkick.raw: pass 4, 0% "},
        {"the end", 11500, false, SIZE_MAX, "\r                    \r"},
    };
    ProbeProgress progress = fake_progress(10000, 1000, "kick.raw");
    for (const Step& step : steps) {
        fake_now = step.now;
        fake_screen.clear();
        if (step.next_pass)
            progress_pass(progress);
        if (step.count == SIZE_MAX)
            progress_end(progress);
        else
            progress_step(progress, step.count);
        EXPECT_EQ(fake_screen, step.shows) << step.what;
    }
}

// A clock that went back (past DOS's midnight) counts as a long file; a
// file past 4 GiB still has its share right; a long name shows its first
// 40 bytes, as the line shows them, then "...".
TEST(ProbeProgress, ClockBackLongFileLongName)
{
    ProbeProgress back = fake_progress(86000000, 1000, "kick.raw");
    fake_now = 500;
    progress_step(back, 250);
    EXPECT_EQ(fake_screen, "\rkick.raw: 25%");

    ProbeProgress large = fake_progress(0, 6ULL << 30U, "big.raw");
    fake_now = 2000;
    progress_step(large, 3ULL << 30U);
    EXPECT_EQ(fake_screen, "\rbig.raw: 50%");

    ProbeProgress named =
        fake_progress(0, 1000, "esc\x1b[2J and a name of a sample too long to show whole.raw");
    EXPECT_STREQ(named.name, "esc?[2J and a name of a sample too long ...");
}

// The pass loop steps the progress with each piece and each pass, and the
// progress changes nothing of the answer.
TEST(ProbeProgress, FollowsThePassLoop)
{
    const std::string sound = sound_sample(1 << 20);
    const SampleForm expected = form_read_plainly(sound);

    FakeFile file = fake_of(sound);
    std::FILE* stream = open_unbuffered(file);
    ASSERT_NE(stream, nullptr);
    std::vector<unsigned char> piece(65536);
    ProbeProgress progress = fake_progress(0, sound.size(), "long.raw");
    fake_tick = 300;
    SampleVerdict verdict;
    EXPECT_TRUE(probe_stream(stream, sound.size(), piece.data(), piece.size(), verdict, &progress));
    std::fclose(stream);
    progress_end(progress);
    EXPECT_EQ(verdict.form, expected);
    // From the fourth piece (past a second) to the pass's end, at each
    // piece's share.
    EXPECT_EQ(fake_screen.substr(0, 28), "\rlong.raw: 25%\rlong.raw: 31%");
    const std::regex shown("(\rlong\\.raw: (pass [0-9]+, )?[0-9]{1,3}% *)+\r +\r");
    EXPECT_TRUE(std::regex_match(fake_screen, shown)) << fake_screen;
    EXPECT_NE(fake_screen.find("long.raw: 100%"), std::string::npos) << fake_screen;
}

// The header step reads the file's two ends and goes back to its start, so
// that the passes after it read the file as if it had not run.
TEST(ProbeHeader, ReadsBothEndsAndGoesBack)
{
    const std::string sound = sound_sample(300000);
    const SampleForm expected = form_read_plainly(sound);

    FakeFile file = fake_of(sound);
    std::FILE* stream = open_unbuffered(file);
    ASSERT_NE(stream, nullptr);
    std::vector<unsigned char> piece(65536);
    HeaderFound found;
    found.format = "none";
    EXPECT_TRUE(probe_header(stream, sound.size(), piece.data(), piece.size(), found));
    EXPECT_EQ(found.format, nullptr);
    // The last byte read is the file's last.
    EXPECT_EQ(piece[piece.size() - 1], static_cast<unsigned char>(sound.back()));
    EXPECT_EQ(file.pos, 0U);
    SampleVerdict verdict;
    EXPECT_TRUE(probe_stream(stream, sound.size(), piece.data(), piece.size(), verdict));
    std::fclose(stream);
    EXPECT_EQ(verdict.form, expected);
}

// A gzip header with a length that fits is a format; the same bytes that
// cannot all be read, or a tail that cannot be reached, are no answer.
TEST(ProbeHeader, AFileNotReadToItsEndsIsNotAnswered)
{
    const std::string gzip =
        std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + noise_sample(100000);
    const std::vector<Fault> faults = {
        {"a read fails in the head", [](FakeFile& f) { f.fail_read_at = 100; }},
        {"a read fails in the tail", [](FakeFile& f) { f.fail_read_at = f.bytes.size() - 10; }},
        {"the tail cannot be reached", [](FakeFile& f) { f.fail_reposition = true; }},
        {"the file was cut short after its length was taken",
         [](FakeFile& f) { f.bytes.resize(f.bytes.size() - 10); }},
    };
    std::vector<unsigned char> piece(16384);
    const auto read_ends = [&piece, &gzip](FakeFile& file, HeaderFound& format) {
        std::FILE* stream = open_unbuffered(file);
        const bool read = probe_header(stream, gzip.size(), piece.data(), piece.size(), format);
        std::fclose(stream);
        return read;
    };
    FakeFile whole;
    whole.bytes = gzip;
    HeaderFound format;
    EXPECT_TRUE(read_ends(whole, format));
    EXPECT_STREQ(format.format, "gzip");
    for (const Fault& fault : faults) {
        FakeFile file = faulty_file(gzip, fault);
        EXPECT_FALSE(read_ends(file, format)) << fault.what;
    }
}

} // namespace
