// The probe's pass loop on an in-memory file whose reads fail on demand.
#include "probe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_file.h"
#include "sample_data.h"
#include "sound_sample.h"
#include "write_units.h"

namespace {

struct Outcome {
    bool read = false;
    SampleVerdict verdict;
};

Outcome probe_fake(FakeFile& file, unsigned long long length, std::size_t piece_size)
{
    std::vector<unsigned char> piece(piece_size);
    std::FILE* stream = open_fake(file);
    EXPECT_NE(stream, nullptr);
    // As the program reads: each fread one read of the file.
    static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
    Outcome outcome;
    outcome.read = probe_stream(stream, length, piece.data(), piece.size(), outcome.verdict);
    std::fclose(stream);
    return outcome;
}

// Whatever the detector makes of the bytes, the bytes not all read are no
// answer.
TEST(ProbeStream, AFileNotReadToItsLengthIsNotAnswered)
{
    const std::string sample = sound_sample(200000);
    struct Fault {
        const char* what;
        std::function<void(FakeFile&)> make;
    };
    const std::vector<Fault> faults = {
        {"a read fails in the second block", [](FakeFile& f) { f.fail_read_at = 70000; }},
        {"a read fails at the last byte", [](FakeFile& f) { f.fail_read_at = f.bytes.size() - 1; }},
        {"the file was cut short after its length was taken",
         [](FakeFile& f) { f.bytes.resize(150000); }},
        {"its position cannot be told", [](FakeFile& f) { f.fail_position_query = true; }},
    };
    for (const Fault& fault : faults) {
        FakeFile file;
        file.bytes = sample;
        fault.make(file);
        const Outcome outcome = probe_fake(file, sample.size(), 65536);
        EXPECT_FALSE(outcome.read) << fault.what;
    }
}

// A file that grew after its length was taken is read to that length.
TEST(ProbeStream, BytesPastTheLengthAreNotRead)
{
    FakeFile file;
    file.bytes = sound_sample(100000) + std::string(100000, '\x7F');
    const Outcome outcome = probe_fake(file, 100000, 65536);
    EXPECT_TRUE(outcome.read);
    EXPECT_EQ(file.pos, 100000U);
}

// The answer is the file's, not the reads': pieces of any size give the same
// verdict, boundary included.
TEST(ProbeStream, ThePieceSizeDoesNotChangeTheAnswer)
{
    const std::string sound = sound_sample(300000);
    const std::vector<std::string> files = {sound, unsigned_form(sound),
                                            unsigned_form(sound, BLOCK),
                                            unsigned_form(sound, PAGE * 2), noise_sample(100000)};
    for (std::size_t f = 0; f < files.size(); ++f) {
        FakeFile whole;
        whole.bytes = files[f];
        const Outcome expected = probe_fake(whole, files[f].size(), 1 << 20);
        ASSERT_TRUE(expected.read);
        for (std::size_t piece : {std::size_t{1}, PAGE - 1, BLOCK, std::size_t{65536}}) {
            FakeFile file;
            file.bytes = files[f];
            const Outcome outcome = probe_fake(file, files[f].size(), piece);
            ASSERT_TRUE(outcome.read);
            EXPECT_EQ(outcome.verdict.form, expected.verdict.form) << "file " << f << ", " << piece;
            EXPECT_EQ(outcome.verdict.low, expected.verdict.low) << "file " << f << ", " << piece;
            EXPECT_EQ(outcome.verdict.high, expected.verdict.high) << "file " << f << ", " << piece;
        }
    }
}

// The header step reads the file's two ends and goes back to its start, so
// that the passes after it read the file as if it had not run.
TEST(ProbeHeader, ReadsBothEndsAndGoesBack)
{
    const std::string sound = sound_sample(300000);
    FakeFile plain;
    plain.bytes = sound;
    const Outcome expected = probe_fake(plain, sound.size(), 65536);
    ASSERT_TRUE(expected.read);

    FakeFile file;
    file.bytes = sound;
    std::FILE* stream = open_fake(file);
    ASSERT_NE(stream, nullptr);
    static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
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
    EXPECT_EQ(verdict.form, expected.verdict.form);
}

// A gzip header with a length that fits is a format; the same bytes that
// cannot all be read, or a tail that cannot be reached, are no answer.
TEST(ProbeHeader, AFileNotReadToItsEndsIsNotAnswered)
{
    const std::string gzip =
        std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + noise_sample(100000);
    struct Fault {
        const char* what;
        std::function<void(FakeFile&)> make;
    };
    const std::vector<Fault> faults = {
        {"a read fails in the head", [](FakeFile& f) { f.fail_read_at = 100; }},
        {"a read fails in the tail", [](FakeFile& f) { f.fail_read_at = f.bytes.size() - 10; }},
        {"the tail cannot be reached", [](FakeFile& f) { f.fail_reposition = true; }},
        {"the file was cut short after its length was taken",
         [](FakeFile& f) { f.bytes.resize(f.bytes.size() - 10); }},
    };
    std::vector<unsigned char> piece(16384);
    const auto read_ends = [&piece, &gzip](FakeFile& file, HeaderFound& format) {
        std::FILE* stream = open_fake(file);
        EXPECT_NE(stream, nullptr);
        static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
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
        FakeFile file;
        file.bytes = gzip;
        fault.make(file);
        EXPECT_FALSE(read_ends(file, format)) << fault.what;
    }
}

} // namespace
