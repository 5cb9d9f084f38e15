// The header recognition on files written here from each format's public
// layout: each is named, each loses its name when the field that backs its
// magic is broken, and sound that merely starts with a magic stays sound.
#include "formats/sample_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/min_max.h"
#include "sound_sample.h"
#include "test_support.h"

namespace {

// The cast to char keeps the low eight bits, so a wider value loses its upper half without
// complaint: 0x12345678 gives the bytes 56 78. be32 relies on that for its second half.
std::string be16(std::uint32_t v)
{
    return {static_cast<char>(v >> 8U), static_cast<char>(v)};
}
// Upper half first, then the lower: 0xA2805140 becomes A2 80 51 40. The recogniser's own be32 is
// not reachable from here, so the two are written apart and check each other.
std::string be32(std::uint32_t v)
{
    return be16(v >> 16U) + be16(v);
}
std::string le16(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8U)};
}
// The lower half goes first and be16's truncation applies in le16 too: 600 (0x258) becomes 58 02
// 00 00.
std::string le32(std::uint32_t v)
{
    return le16(v) + le16(v >> 16U);
}
// Built by count, because a string literal of zero bytes would end at its first one.
std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

// The file's ends as the probe reads them.
const char* recognise(const std::string& file)
{
    // The ends point into the caller's string without a copy, so file must outlive the call. The
    // returned name is a string literal in the recogniser and stays valid afterwards.
    FileEnds ends;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    ends.head = bytes;
    ends.head_size = min_of(file.size(), HEADER_HEAD_BYTES);
    ends.tail_size = min_of(file.size(), HEADER_TAIL_BYTES);
    // For a file no longer than HEADER_TAIL_BYTES the tail is the whole file and overlaps the
    // head. That does no harm here, since header_format only reads.
    ends.tail = bytes + file.size() - ends.tail_size;
    ends.length = file.size();
    return header_format(ends);
}

// The builders below write 600 into their length fields for this sound, so its size and those
// fields must change together.
const std::string SOUND = sound_sample(600);

// The length counts the four type bytes and the chunks but not the eight bytes before them, so
// length + 8 is exactly the file's size. Cutting a single byte therefore makes the length too
// large and sends the recogniser to iff_inner.
std::string iff(const char* type, const std::string& chunks)
{
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + type + chunks;
}
// No pad byte is added after an odd body, although the recogniser steps over one. Callers must
// pass bodies of even size or the next chunk would be looked for one byte too far.
std::string chunk_be(const char* name, const std::string& body)
{
    return name + be32(static_cast<std::uint32_t>(body.size())) + body;
}
// The little-endian twin for RIFF, with the same need for even bodies.
std::string chunk_le(const char* name, const std::string& body)
{
    return name + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::string svx(const char* type)
{
    // The fields add up to 4 + 4 + 4 + 2 + 2 + 4 = 20 bytes, the one VHDR size that iff_inner
    // accepts. The byte pair needs its explicit length because it ends in a zero.
    const std::string vhdr =
        be32(600) + be32(0) + be32(0) + be16(8000) + std::string("\x01\x00", 2) + be32(0x10000);
    return iff(type, chunk_be("VHDR", vhdr) + chunk_be("BODY", SOUND));
}

std::string aiff(const char* type)
{
    // The std::string makes this a comparison of text and not of pointers. An AIFC file starts
    // with FVER, and the recogniser decides on that first chunk, so the COMM after it may keep the
    // plain 18 bytes.
    std::string chunks = type == std::string("AIFC") ? chunk_be("FVER", be32(0xA2805140)) : "";
    // 2 + 4 + 2 + 3 + 7 = 18 bytes, the exact COMM size asked of an AIFF whose FORM length is of
    // no use.
    chunks += chunk_be("COMM", be16(1) + be32(600) + be16(8) + "\x40\x0B\xFA" + zeros(7));
    chunks += chunk_be("SSND", be32(0) + be32(0) + SOUND);
    return iff(type, chunks);
}

std::string wav(const std::string& before_fmt = "", std::uint32_t channels = 1)
{
    // 16 bytes, the least that is accepted when the RIFF length does not fit the file. Passing 0
    // channels breaks the field that backs the magic, and before_fmt puts other chunks in front of
    // this one.
    const std::string fmt = le16(1) + le16(channels) + le32(8000) + le32(8000) + le16(1) + le16(8);
    const std::string chunks = before_fmt + chunk_le("fmt ", fmt) + chunk_le("data", SOUND);
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

std::string au(std::uint32_t offset = 24, std::uint32_t encoding = 2, std::uint32_t size = 600)
{
    // An offset below 24 is a broken case and gets no padding; without the test the unsigned
    // subtraction would wrap to a huge count. The default file is 624 bytes, so an offset of 700
    // points past its end.
    return ".snd" + be32(offset) + be32(size) + be32(encoding) + be32(8000) + be32(1) +
           zeros(offset > 24 ? offset - 24 : 0) + SOUND;
}

// The default check word belongs to version 010Ah: its complement FEF5h plus 1234h is 11129h, of
// which 16 bits remain, 1129h. The block's length bytes 5A 02 00 are 602: the rate byte, the codec
// byte and 600 bytes of sound.
std::string voc(std::uint32_t check = 0x1129)
{
    // One block of 8-bit sound: type 1, its length, the rate byte, the codec.
    return std::string("Creative Voice File\x1A", 20) + le16(26) + le16(0x010A) + le16(check) +
           std::string("\x01\x5A\x02\x00\x83\x00", 6) + SOUND + zeros(1);
}

// One sample of 600 bytes (300 words), one pattern, the order list 0.
std::string mod(const char* signature = "M.K.", unsigned channels = 4, char volume = 64)
{
    // The title fills 20 bytes, so the sample records start at byte 20, where the recogniser reads
    // them.
    std::string header = std::string("a module") + zeros(12);
    for (int i = 0; i < 31; ++i) {
        const bool first = i == 0;
        // Each record is 22 + 2 + 1 + 1 + 2 + 2 = 30 bytes, with the finetune at 24 and the volume
        // at 25. A volume of 65 is one above the range.
        header += zeros(22) + be16(first ? 300 : 0) + zeros(1) +
                  std::string(1, first ? volume : '\0') + be16(0) + be16(first ? 0 : 1);
    }
    // 20 + 31 * 30 = 950 is the song length's place, the order list follows at 952 and the
    // signature lands at 1080.
    header += std::string("\x01\x7F", 2) + zeros(128) + signature;
    // One pattern takes 256 bytes a channel, so four channels end at 1084 + 1024 = 2108 in a file
    // of 2708. Cutting 600 bytes would still leave the pattern whole; cutting 601 does not.
    return header + zeros(std::size_t{256} * channels) + SOUND;
}

std::string xm(std::uint32_t version = 0x0104)
{
    // 17 + 20 bytes put the 1Ah at byte 37, and the 20 bytes of tracker name put the version at
    // 58. The 1Ah stands in a literal of its own, since the "a" after it would be read as another
    // hex digit of the escape.
    std::string header = "Extended Module: " + std::string("a module") + zeros(12) + "\x1A" +
                         std::string("a tracker") + zeros(11) + le16(version) + le32(276);
    // These eight words run from byte 64 to 79, and the 256 order bytes end at 336 = 60 + 276,
    // just as the header size says.
    header += le16(1) + le16(0) + le16(4) + le16(1) + le16(1) + le16(1) + le16(6) + le16(125);
    return header + zeros(256) + SOUND;
}

std::string s3m(char type = 16, std::uint32_t patterns = 1)
{
    // The fields put the 1Ah at 28, the type at 29, the three counts at 32, 34 and 36, and SCRM at
    // 44.
    std::string header = std::string("a module") + zeros(20) + "\x1A" + std::string(1, type) +
                         zeros(2) + le16(2) + le16(1) + le16(patterns) + le16(0) + le16(0x1320) +
                         le16(2) + "SCRM";
    // Padding to 96 puts the two orders and the two 2-byte table entries where they are counted
    // from. With 400 patterns the tables would end at 96 + 2 + 2 * 401 = 900, past the file's 702
    // bytes.
    header += zeros(96 - header.size()) + std::string("\x00\xFF", 2) + le16(7) + le16(8);
    return header + SOUND;
}

std::string impulse(char global_volume = static_cast<char>(128))
{
    // 4 + 8 + 18 = 30 bytes come before the first word, so the order count lies at 20h and the
    // instrument, sample and pattern counts at 22h, 24h and 26h.
    std::string header = "IMPM" + std::string("a module") + zeros(18) + le16(0x1004) + le16(2) +
                         le16(0) + le16(1) + le16(1) + le16(0x0214) + le16(0x0200) + le16(9) +
                         le16(0);
    // The two volumes sit at 30h and 31h, and the zeros fill the header up to C0h. A global volume
    // of 128 is the highest accepted, read back as unsigned whatever the sign of char.
    header += std::string(1, global_volume) + "\x30" + zeros(0xC0 - 0x32);
    // Two orders and two 4-byte offsets end at C0h + 2 + 8 = CAh, the first offset's own value.
    return header + std::string("\x00\xFF", 2) + le32(0xCA) + le32(0xCE) + SOUND;
}

std::string med(std::uint32_t song = 52)
{
    // The 52-byte header and the sound, which is exactly what the return line builds. A song
    // offset of 40 lies inside the header and 1000 past the module; both are refused.
    const std::uint32_t length = 52 + 600;
    return "MMD0" + be32(length) + be32(song) + be32(0) + be32(60) + zeros(32) + SOUND;
}

// One stored member named "a.raw"; level 0's header sums its own bytes.
std::string lha_level0(bool right_sum = true)
{
    // These 27 bytes start at byte 2 of the file, so the packed size falls at 7, the level at 20
    // and the name's length at 21.
    std::string header = "-lh0-" + le32(600) + le32(600) + le32(0) +
                         std::string("\x20\x00\x05", 3) + "a.raw" + le16(0);
    unsigned sum = 0;
    for (const char c : header)
        sum += static_cast<unsigned char>(c);
    // Only the low byte is stored: the 27 bytes sum to 1040, which leaves 10h. Adding 1 makes a
    // checksum that can never match.
    const char check = static_cast<char>(right_sum ? sum : sum + 1);
    // The closing zero lies outside the member, which ends at 2 + 27 + 600 = 629 of 630 bytes. The
    // broken case must therefore cut two bytes to reach the member.
    return std::string(1, static_cast<char>(header.size())) + check + header + SOUND + zeros(1);
}

std::string lha_level2(std::uint32_t packed = 600)
{
    // 24 bytes, which with the size word make 26, the smallest level 2 header accepted. The level
    // byte falls at 20, as in level 0. A packed size of 700 would end at 726 in a file of 627
    // bytes.
    const std::string rest =
        "-lh5-" + le32(packed) + le32(1000) + le32(0) + "\x20" + "\x02" + le16(0) + "U" + le16(0);
    const std::string header = le16(static_cast<std::uint32_t>(2 + rest.size())) + rest;
    return header + SOUND + zeros(1);
}

std::uint32_t crc32(const std::string& bytes)
{
    // Computed with a branch for each bit, where the recogniser uses a mask, so an error in one is
    // not simply repeated in the other.
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xEDB88320U : crc >> 1U;
    }
    return ~crc;
}

std::string lzx(bool right_crc = true, char mode = 2)
{
    const std::string name = "a.raw";
    // The entry is 31 bytes: the comment's length at 14 is one of the zeros, the header's CRC at
    // 26 is still zero, and the name's length comes last at 30.
    std::string entry = std::string("\x00\x00", 2) + le32(600) + le32(600) + "\x0A" +
                        std::string(1, mode) + zeros(3) + "\x0A" + zeros(2) + be32(0) +
                        le32(crc32(SOUND)) + le32(0) + static_cast<char>(name.size());
    // The CRC must be taken while its own four bytes are zero, and only then written in, because
    // the recogniser also counts them as zeros. The name is covered as well.
    const std::uint32_t crc = crc32(entry + name) + (right_crc ? 0 : 1);
    entry.replace(26, 4, le32(crc));
    return "LZX" + zeros(7) + entry + name + SOUND;
}

std::string dms(bool right_crc = true)
{
    // Bytes 4 to 53: the flags, the tracks 0 to 79, the sizes, the version,
    // the disk type and the mode.
    std::string info = zeros(50);
    // Positions in info are file positions less 4, since the four magic bytes are added only at
    // the end.
    info.replace(6, 2, be16(0x8000));
    info.replace(14, 2, be16(79));
    info.replace(17, 3, std::string("\x01\x00\x00", 3));
    info.replace(21, 3, std::string("\x0D\xC0\x00", 3));
    info.replace(42, 2, be16(111));
    info.replace(48, 2, be16(6));
    // This CRC starts at 0 and is not complemented at the end, unlike crc32 above. Flipping its
    // lowest bit is enough to break the file.
    std::uint32_t crc = 0;
    for (const char c : info) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) != 0 ? (crc >> 1U) ^ 0xA001U : crc >> 1U;
    }
    return "DMS!" + info + be16(right_crc ? crc : crc ^ 1U) + "TR" + SOUND;
}

// A stored member, its central directory and the end record; before is a
// self-extractor's program, comment the archive's comment.
std::string zip(const std::string& before = "", const std::string& comment = "",
                std::uint32_t entries = 1)
{
    const std::string name = "a.raw";
    // The 24 bytes that the local and the central header share, from the version needed to the
    // name's length.
    const std::string common = le16(10) + le16(0) + le16(0) + le32(0) + le32(crc32(SOUND)) +
                               le32(600) + le32(600) + le16(5);
    // 4 + 24 + 2 + 5 + 600 = 635 bytes, so without a program in front the central directory starts
    // at 635, where one broken case spoils its signature.
    const std::string local = "PK\x03\x04" + common + le16(0) + name + SOUND;
    const std::string central = "PK\x01\x02" + le16(10) + common + le16(0) + le16(0) + le16(0) +
                                le16(0) + le32(0) + le32(0) + name;
    // The directory's offset is local.size() even when before is not empty. With 600 bytes in
    // front, the directory really lies at 1235 while the record says 635, and the recogniser has
    // to find it by going back its size from the record.
    const std::string end = std::string("PK\x05\x06", 4) + le16(0) + le16(0) + le16(entries) +
                            le16(entries) + le32(static_cast<std::uint32_t>(central.size())) +
                            le32(static_cast<std::uint32_t>(local.size())) +
                            le16(static_cast<std::uint32_t>(comment.size())) + comment;
    return before + local + central + end;
}

std::string gzip(char flags = 0)
{
    // The flag byte is at 3; 20h sets one of the three reserved bits, which the recogniser
    // refuses.
    return std::string("\x1F\x8B\x08", 3) + std::string(1, flags) + le32(0) +
           std::string("\x00\x03", 2) + SOUND + le32(0) + le32(600);
}

std::string powerpacker(const std::string& table = "\x09\x0A\x0C\x0D")
{
    // The default table 9, 10, 12, 13 rises within 9 to 15. The trailer gives an unpacked length
    // of 000400h, which is not 0, and 5 skipped bits, where 32 would be too many.
    return "PP20" + table + SOUND + std::string("\x00\x04\x00\x05", 4);
}

std::string flac(std::uint32_t smallest = 4096)
{
    // 80h is block type 0 with the top bit set, which the recogniser masks off, and 22h is the
    // length 34 that the fields from smallest to the 20 zeros add up to.
    return "fLaC" + std::string("\x80\x00\x00\x22", 4) + be16(smallest) + be16(4096) + zeros(6) +
           std::string("\x01\xF4\x00\x70", 4) + zeros(20) + SOUND;
}

std::string ogg(char type = 2)
{
    // One segment of 1Eh = 30 bytes: the page is 27 + 1 + 30 = 58 bytes, so keeping 50 cuts into
    // it. The checksum field may stay 0, as it is not looked at.
    return "OggS" + std::string(1, '\0') + std::string(1, type) + zeros(8) + le32(1) + le32(0) +
           le32(0) + "\x01" + "\x1E" + SOUND.substr(0, 30);
}

std::string id3(unsigned char size_byte = 0x0A, char version = 3)
{
    // size_byte is the last of four 7-bit size bytes: 0Ah means ten bytes, the zeros that follow,
    // so the tag ends at 20. With 80h the top bit is set and the size is no longer valid.
    return "ID3" + std::string(1, version) + std::string("\x00\x00\x00\x00\x00", 5) +
           static_cast<char>(size_byte) + zeros(10) + "\xFF\xFB\x90\x64" + SOUND;
}

// 128 bytes of header: the name, mono, 8 bits, signed, no loop, no MIDI
// note, 11025 Hz, the sample count, the loop, and the unused rest.
std::string avr(std::uint32_t bits = 8, std::uint32_t sign = 0xFFFF)
{
    const std::string header = "2BIT" + std::string("a sample") + be16(0) + be16(bits) +
                               be16(sign) + be16(0) + be16(0xFFFF) + be32(11025) + be32(600) +
                               be32(0) + be32(600);
    // The fields take 38 bytes; the rest is filled so that the sound starts at 128, the least
    // length a file needs.
    return header + zeros(128 - header.size()) + SOUND;
}

std::string sphere(const std::string& size_line = "   1024\n", const char* end = "end_head\n")
{
    const std::string fields = "sample_count -i 600\nsample_n_bytes -i 1\n" + std::string(end);
    // The size line is 8 bytes, so its newline falls at byte 15. The spaces bring the whole header
    // to the 1024 bytes it announces, which fit in HEADER_HEAD_BYTES, so the search for "end_head"
    // really runs.
    return "NIST_1A\n" + size_line + fields + std::string(1024 - 16 - fields.size(), ' ') + SOUND;
}

// A file whose length field says streamed (0 or FFFFFFFFh, as a pipe leaves
// it) or more than the file holds.
std::string length_at(std::string file, std::size_t at, std::uint32_t field, bool big_endian)
{
    // The field is overwritten in the function's own copy, and the file's size stays the same.
    return file.replace(at, 4, big_endian ? be32(field) : le32(field));
}

struct FormatCase {
    const char* label;
    std::string file;
    const char* format;
    // The same file with the field that backs the magic broken: no format.
    std::vector<std::string> broken;
};

// Both TEST_P bodies below run over each case, so one new entry in the table is tested plain,
// shifted and toggled.
class HeaderFormats : public testing::TestWithParam<FormatCase> {};

TEST_P(HeaderFormats, NamedByTheirStructureAndOnlyByIt)
{
    const char* format = recognise(GetParam().file);
    // Stops this case at once, so an unnamed file is reported without a second failure from the
    // comparison.
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format, GetParam().format);
    for (std::size_t i = 0; i < GetParam().broken.size(); ++i)
        EXPECT_EQ(recognise(GetParam().broken[i]), nullptr) << "broken file " << i;
}

// The file's ends as the probe reads them, through find_header: the ends
// are copies, as the probe's piece holds them.
HeaderFound find(const std::string& file)
{
    std::vector<unsigned char> bytes(file.begin(), file.end());
    const std::size_t head = min_of(file.size(), HEADER_HEAD_BYTES);
    const std::size_t tail = min_of(file.size(), HEADER_TAIL_BYTES);
    // Head and tail are copied one after the other, even where they overlap in the file.
    // find_header toggles each in turn, so bytes shared by both would be toggled twice and come
    // out unchanged.
    std::vector<unsigned char> ends(bytes.begin(),
                                    bytes.begin() + static_cast<std::ptrdiff_t>(head));
    ends.insert(ends.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail), bytes.end());
    const std::vector<unsigned char> copy = ends;
    // The length is the whole file's and not that of ends, which may be longer: a 648-byte file
    // gives 1296 bytes here.
    const HeaderFound found = find_header(ends.data(), head, ends.data() + head, tail, file.size());
    EXPECT_EQ(ends, copy) << "the ends are left as they came";
    return found;
}

std::string toggled(std::string file)
{
    // Toggling twice gives the file back, so the same step both makes a converted file and undoes
    // it.
    for (char& c : file)
        c = static_cast<char>(c ^ '\x80');
    return file;
}

// 1 to 16 bytes in front of the header, and every byte's top bit toggled
// (a zurpa run over the whole file), alone and together: still named, and
// only the toggled file called converted. Broken files stay unnamed.
TEST_P(HeaderFormats, NamedBehindAFewBytesAndWhenConverted)
{
    const std::string& file = GetParam().file;
    // Lengths 1, 2, 3, 7 and twice 16, the largest shift tried. Behind 16 bytes a MOD's signature
    // ends at 1100, the last byte that the head holds.
    const std::vector<std::string> prefixes = {
        "\x01",          sound_sample(2),       std::string(3, '\x80'),
        noise_sample(7), std::string(16, '\0'), sound_sample(16)};
    HeaderFound found = find(file);
    EXPECT_STREQ(found.format, GetParam().format);
    EXPECT_FALSE(found.converted);
    found = find(toggled(file));
    EXPECT_STREQ(found.format, GetParam().format) << "converted";
    EXPECT_TRUE(found.converted);
    // Archives are named at the file's start alone.
    const std::vector<std::string> behind_bytes = {
        "FLAC", "Ogg",         "MP3",       "IFF 8SVX",     "IFF 16SV",
        "AIFF", "AIFF-C",      "RIFF WAVE", "Sun/NeXT .au", "Creative Voice",
        "AVR",  "NIST SPHERE", "XM",        "S3M",          "IT",
        "MED",  "MOD"};
    // The strings are compared by their text. For an archive the test ends here, so its broken
    // files are covered by the first test alone.
    if (std::find(behind_bytes.begin(), behind_bytes.end(), GetParam().format) ==
        behind_bytes.end())
        return;
    for (const std::string& prefix : prefixes) {
        found = find(prefix + file);
        EXPECT_STREQ(found.format, GetParam().format) << prefix.size() << " bytes in front";
        EXPECT_FALSE(found.converted);
        found = find(toggled(prefix + file));
        EXPECT_STREQ(found.format, GetParam().format) << prefix.size() << " bytes, converted";
        EXPECT_TRUE(found.converted);
    }
    // Stricter than the first test: here a broken file must stay unnamed at each of the 17
    // starting places, both as it is and toggled back.
    for (std::size_t i = 0; i < GetParam().broken.size(); ++i) {
        EXPECT_EQ(find(GetParam().broken[i]).format, nullptr) << "broken file " << i;
        EXPECT_EQ(find(toggled(GetParam().broken[i])).format, nullptr) << "broken file " << i;
    }
}

std::string cut(const std::string& file, std::size_t count)
{
    // Takes bytes off the end. count must not exceed the size, or the subtraction wraps and substr
    // returns the whole file.
    return file.substr(0, file.size() - count);
}

std::string with(std::string file, std::size_t at, const std::string& bytes)
{
    // Overwrites as many bytes as it is given and moves nothing. Zero bytes need a string with an
    // explicit length or a helper such as be16, since a plain literal would stop at the first one.
    return file.replace(at, bytes.size(), bytes);
}

// Each broken file differs from a good one in a single respect, so it shows which check refuses
// it. In IFF and RIFF files byte 4 is the form's length, 12 the first chunk's name and 16 its
// size. Cutting one byte from the 8SVX file leaves 647, less than 640 + 8, so the first chunks
// decide. The 2000-byte LIST pushes fmt to byte 2020, beyond the 1100 bytes of head, and with a
// placeholder length nothing else can vouch for the file.
INSTANTIATE_TEST_SUITE_P(
    Formats, HeaderFormats,
    testing::Values(
        FormatCase{"iff_8svx",
                   svx("8SVX"),
                   "IFF 8SVX",
                   {svx("8SVY"), with(svx("8SVX"), 12, "\x01HDR"), with(svx("8SVX"), 4, be32(8))}},
        FormatCase{
            "iff_8svx_cut",
            cut(svx("8SVX"), 1),
            "IFF 8SVX",
            {with(cut(svx("8SVX"), 1), 16, be32(21)), with(cut(svx("8SVX"), 1), 12, "BODY")}},
        FormatCase{"iff_8svx_streamed",
                   length_at(svx("8SVX"), 4, 0, true),
                   "IFF 8SVX",
                   {with(length_at(svx("8SVX"), 4, 0, true), 12, "COMM")}},
        FormatCase{"iff_8svx_name_first",
                   length_at(iff("8SVX", chunk_be("NAME", "kick") + svx("8SVX").substr(12)), 4,
                             0xFFFFFFFF, true),
                   "IFF 8SVX",
                   {length_at(iff("8SVX", chunk_be("NAME", "kick") + chunk_be("BODY", SOUND)), 4,
                              0xFFFFFFFF, true)}},
        FormatCase{"iff_16sv", svx("16SV"), "IFF 16SV", {}},
        FormatCase{"iff_16sv_cut", cut(svx("16SV"), 2), "IFF 16SV", {}},
        FormatCase{"aiff", aiff("AIFF"), "AIFF", {with(aiff("AIFF"), 16, be32(1000))}},
        FormatCase{"aiff_cut",
                   cut(aiff("AIFF"), 100),
                   "AIFF",
                   {with(cut(aiff("AIFF"), 100), 16, be32(1000)),
                    with(cut(aiff("AIFF"), 100), 12, "VHDR")}},
        FormatCase{"aiff_streamed_with_a_comment_first",
                   length_at(iff("AIFF", chunk_be("COMT", zeros(26)) + aiff("AIFF").substr(12)), 4,
                             0x7F000050, true),
                   "AIFF",
                   {length_at(iff("AIFF", chunk_be("COMT", zeros(26)) + chunk_be("SSND", SOUND)), 4,
                              0x7F000050, true)}},
        FormatCase{"aifc", aiff("AIFC"), "AIFF-C", {}},
        FormatCase{"aifc_streamed",
                   length_at(aiff("AIFC"), 4, 0, true),
                   "AIFF-C",
                   {with(length_at(aiff("AIFC"), 4, 0, true), 16, be32(5))}},
        FormatCase{"riff_wave",
                   wav(),
                   "RIFF WAVE",
                   {wav("", 0), with(wav(), 8, "WAVF"), with(wav(), 12, "fmt\x01"),
                    length_at(wav(), 4, 8, false)}},
        FormatCase{"riff_wave_cut",
                   cut(wav(), 1),
                   "RIFF WAVE",
                   {with(cut(wav(), 1), 20, le16(0x1234)), with(cut(wav(), 1), 22, le16(0)),
                    with(cut(wav(), 1), 34, le16(65))}},
        FormatCase{"riff_wave_streamed",
                   length_at(wav(), 4, 0, false),
                   "RIFF WAVE",
                   {length_at(wav("", 0), 4, 0, false),
                    with(length_at(wav(), 4, 0, false), 12, "fmt\x01")}},
        FormatCase{"riff_wave_placeholder_after_a_list",
                   length_at(wav(chunk_le("LIST", "INFO")), 4, 0xFFFFFFFF, false),
                   "RIFF WAVE",
                   {length_at(wav(chunk_le("LIST", zeros(2000))), 4, 0xFFFFFFFF, false)}},
        FormatCase{"riff_wave_length_past_the_end",
                   length_at(wav(), 4, 0x7FFFF024, false),
                   "RIFF WAVE",
                   {}},
        FormatCase{"riff_wave_fmt_after_a_list",
                   wav(chunk_le("LIST", "INFOISFT" + le32(4) + std::string("SoX\0", 4))),
                   "RIFF WAVE",
                   {}},
        FormatCase{"sun_au",
                   au(),
                   "Sun/NeXT .au",
                   {au(16), au(24, 0), au(24, 99), with(au(), 4, be32(700))}},
        FormatCase{"sun_au_cut", cut(au(), 1), "Sun/NeXT .au", {cut(au(24, 28), 1)}},
        FormatCase{
            "sun_au_streamed", au(24, 2, 0xFFFFFFFF), "Sun/NeXT .au", {au(24, 0, 0xFFFFFFFF)}},
        FormatCase{
            "creative_voice",
            voc(),
            "Creative Voice",
            {voc(0x1128), with(voc(), 20, le16(static_cast<std::uint32_t>(voc().size() + 1)))}},
        FormatCase{"mod", mod(), "MOD", {mod("M.K!"), mod("M.K.", 4, 65)}},
        // The sample data runs past the end; the patterns may not.
        FormatCase{"mod_cut",
                   cut(mod(), 1),
                   "MOD",
                   {cut(mod(), 601), cut(mod("M.K.", 4, 65), 1), cut(mod("M.K!"), 1)}},
        FormatCase{"mod_8_channels", mod("8CHN", 8), "MOD", {cut(mod("8CHN", 8), 601)}},
        FormatCase{"mod_8_channels_cut", cut(mod("8CHN", 8), 300), "MOD", {}},
        FormatCase{"mod_16_channels", mod("16CH", 16), "MOD", {mod("16CH", 8)}},
        FormatCase{"xm", xm(), "XM", {xm(0x0105), with(xm(), 37, "\x1B")}},
        FormatCase{"s3m", s3m(), "S3M", {s3m(17), s3m(16, 400)}},
        FormatCase{"impulse_tracker",
                   impulse(),
                   "IT",
                   {impulse(static_cast<char>(129)), with(impulse(), 0x26, le16(300))}},
        FormatCase{"med", med(), "MED", {med(40), med(1000)}},
        FormatCase{"med_cut", cut(med(), 1), "MED", {cut(med(), 600)}},
        FormatCase{"avr",
                   avr(),
                   "AVR",
                   {avr(12), avr(8, 1), with(avr(), 22, be32(0)), with(avr(), 12, be16(1))}},
        FormatCase{"avr_cut", cut(avr(16, 0), 1), "AVR", {avr(16, 0).substr(0, 127)}},
        FormatCase{"nist_sphere",
                   sphere(),
                   "NIST SPHERE",
                   {sphere("   1024 "), sphere("  10x24\n"), sphere("1024   \n"),
                    sphere("   1024\n", "end_hea\n"), sphere("   9999\n")}},
        FormatCase{
            "nist_sphere_cut", cut(sphere(), 599), "NIST SPHERE", {sphere().substr(0, 1000)}},
        FormatCase{"lha_level_0",
                   lha_level0(),
                   "LHA",
                   {lha_level0(false), with(lha_level0(), 2, "-lh9-"), cut(lha_level0(), 2)}},
        FormatCase{"lha_level_2", lha_level2(), "LHA", {lha_level2(700)}},
        FormatCase{"lzx", lzx(), "LZX", {lzx(false), lzx(true, 1)}},
        FormatCase{"dms", dms(), "DMS", {dms(false)}},
        FormatCase{"zip",
                   zip(),
                   "ZIP",
                   {cut(zip(), 1), with(zip(), zip().size() - 6, le32(700)),
                    with(zip(), 635, "PK\x01\x03"), with(zip(), zip().size() - 22, "PK\x05\x07")}},
        FormatCase{"zip_with_a_comment", zip("", "made here"), "ZIP", {zip("", "made here") + "x"}},
        FormatCase{"self_extracting_zip", zip(SOUND), "ZIP", {}},
        FormatCase{"gzip", gzip(), "gzip", {gzip('\x20'), with(gzip(), 2, "\x07")}},
        FormatCase{"powerpacker",
                   powerpacker(),
                   "PowerPacker",
                   {powerpacker("\x09\x0A\x0C\x08"), powerpacker("\x09\x0A\x10\x10"),
                    with(powerpacker(), powerpacker().size() - 1, "\x20")}},
        FormatCase{"flac", flac(), "FLAC", {flac(8), with(flac(), 7, "\x21")}},
        FormatCase{"ogg", ogg(), "Ogg", {ogg(0), with(ogg(), 4, "\x01"), ogg().substr(0, 50)}},
        FormatCase{"mp3_with_id3",
                   id3(),
                   "MP3",
                   {id3(0x80), id3(0x0A, 5), with(id3(), 5, "\x01"), id3(0x0A).substr(0, 15)}}),
    case_label);

// Raw sound whose first bytes spell a magic, by chance or because a header
// was cut off: the field that should back it does not, so it stays sound.
TEST(HeaderFormats, SoundThatOnlyStartsWithAMagicIsNoFormat)
{
    const std::string sound = sound_sample(20000);
    // Entries with zero bytes carry their length, 12. The AIFC one is joined from two literals
    // because the "A" would otherwise be taken as part of the hex escape before it.
    const std::vector<std::string> magics = {
        "FORM", "RIFF", ".snd", "Creative Voice File\x1A", "Extended Module: ", "IMPM", "MMD0",
        "LZX", "DMS!", "\x1F\x8B\x08", "PP20", "fLaC", "OggS", "ID3", "PK\x03\x04", "2BIT",
        "NIST_1A\n",
        // As a stream leaves the length.
        std::string("FORM\0\0\0\0AIFF", 12), std::string("FORM\0\0\0\08SVX", 12),
        std::string("FORM\xFF\xFF\xFF\xFF") + "AIFC", std::string("RIFF\0\0\0\0WAVE", 12),
        "RIFF\xFF\xFF\xFF\xFFWAVEfmt "};
    for (const std::string& magic : magics) {
        // The magic replaces the first bytes of the sound, so the length stays 20000 and only the
        // fields behind the magic can refuse it.
        EXPECT_EQ(recognise(magic + sound.substr(magic.size())), nullptr) << magic;
        // Behind a few bytes, or toggled, as find_header looks too.
        EXPECT_EQ(find(sound.substr(0, 5) + magic + sound.substr(magic.size() + 5)).format, nullptr)
            << magic;
        // Only the magic is toggled, so it appears on find_header's second pass, with toggled
        // sound behind it.
        EXPECT_EQ(find(toggled(magic) + sound.substr(magic.size())).format, nullptr) << magic;
    }
    // At the offsets where modules keep theirs.
    EXPECT_EQ(recognise(with(sound, 1080, "M.K.")), nullptr);
    EXPECT_EQ(recognise(with(sound, 44, "SCRM")), nullptr);
    EXPECT_EQ(recognise(with(sound, 2, "-lh5-")), nullptr);
    // Placed where a ZIP without a comment has its end record, so that the comment length, counts
    // and directory fields are read from plain sound.
    EXPECT_EQ(recognise(with(sound, sound.size() - 22, "PK\x05\x06")), nullptr);
    EXPECT_EQ(recognise(sound), nullptr);
    // Both ends and the length are 0: each format has to refuse before it reads a byte.
    EXPECT_EQ(recognise(""), nullptr);
}

// The probe reads fewer bytes than asked where the file or its memory is
// short: what is not there is never read, and a tail too short for a ZIP's
// comment hides that ZIP and nothing else.
TEST(HeaderFormats, FewerBytesThanAskedAreReadAsTheyAre)
{
    const std::string file = zip("", std::string(5000, 'c'));
    FileEnds ends;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    ends.head = bytes;
    // Four bytes show the local header's signature and nothing more, so the answer has to come
    // from the tail.
    ends.head_size = 4;
    ends.length = file.size();
    // 22 + 5000 bytes reach back exactly to the record's first byte. The directory lies before
    // this tail, so its signature cannot be checked and is not asked for.
    ends.tail_size = 5022;
    ends.tail = bytes + file.size() - ends.tail_size;
    EXPECT_STREQ(header_format(ends), "ZIP");
    // One byte less loses the record's "P". The tail pointer has to move along with the size to
    // keep ending at the file's end.
    ends.tail_size = 5021;
    ends.tail = bytes + file.size() - ends.tail_size;
    EXPECT_EQ(header_format(ends), nullptr);

    const std::string module = mod();
    ends.head = reinterpret_cast<const unsigned char*>(module.data());
    // One byte short of the signature's end at 1084. The null tail stands for an empty one, so ZIP
    // and PowerPacker are refused without a read.
    ends.head_size = 1083;
    ends.tail = nullptr;
    ends.tail_size = 0;
    // ends is used again, so the length must follow the new file: the check on the patterns
    // compares 2108 with it.
    ends.length = module.size();
    EXPECT_EQ(header_format(ends), nullptr);
    ends.head_size = 1084;
    EXPECT_STREQ(header_format(ends), "MOD");
}

} // namespace
