#include "formats/sample_header.h"

#include <cstdint>

namespace {

// Bytes as the file holds them, read only where they are there.
struct Bytes {
    const unsigned char* at;
    std::size_t size;
};

bool holds(const Bytes& bytes, std::size_t offset, std::size_t count)
{
    return offset <= bytes.size && count <= bytes.size - offset;
}

bool text_at(const Bytes& bytes, std::size_t offset, const char* text)
{
    std::size_t count = 0;
    while (text[count] != '\0')
        ++count;
    if (!holds(bytes, offset, count))
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes.at[offset + i] != static_cast<unsigned char>(text[i]))
            return false;
    }
    return true;
}

// The callers check that the bytes are there.
std::uint32_t be16(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 8U) | p[1];
}
std::uint32_t be24(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 16U) | be16(p + 1);
}
std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24U) | be24(p + 1);
}
std::uint32_t le16(const unsigned char* p)
{
    return p[0] | (std::uint32_t{p[1]} << 8U);
}
std::uint32_t le32(const unsigned char* p)
{
    return le16(p) | (le16(p + 2) << 16U);
}

// An IFF or RIFF chunk's name: four printable ASCII characters.
bool chunk_name(const unsigned char* p)
{
    for (int i = 0; i < 4; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    }
    return true;
}

// A form's first chunks where its length cannot say where it ends: text
// chunks may come first, then the chunk that the type always has, with the
// size it always has (AIFF-C's COMM only grows).
bool iff_inner(const Bytes& head, bool sampled_voice, bool aifc)
{
    std::size_t at = 12;
    while (holds(head, at, 8)) {
        const unsigned char* chunk = head.at + at;
        const std::uint32_t size = be32(chunk + 4);
        if (text_at(head, at, "VHDR"))
            return sampled_voice && size == 20;
        if (text_at(head, at, "COMM"))
            return !sampled_voice && (aifc ? size >= 22 && size < 256 : size == 18);
        if (text_at(head, at, "FVER"))
            return aifc && size == 4;
        if (!text_at(head, at, "NAME") && !text_at(head, at, "AUTH") &&
            !text_at(head, at, "ANNO") && !text_at(head, at, "COMT") && !text_at(head, at, "(c) "))
            return false;
        if (size > 0xFFFFU)
            return false;
        at += 8 + size + (size & 1U);
    }
    return false;
}

// IFF (8SVX, 16SV, AIFF, AIFC): a known form type, and either the FORM's
// length fits the file and the first chunk lies whole inside the FORM, or,
// where a stream left a placeholder or the file was cut, the first chunks
// are the ones the type begins with.
const char* iff(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "FORM") || !holds(head, 0, 20))
        return nullptr;
    const char* type = nullptr;
    if (text_at(head, 8, "8SVX"))
        type = "IFF 8SVX";
    else if (text_at(head, 8, "16SV"))
        type = "IFF 16SV";
    else if (text_at(head, 8, "AIFF"))
        type = "AIFF";
    else if (text_at(head, 8, "AIFC"))
        type = "AIFF-C";
    else
        return nullptr;
    const std::uint32_t form = be32(head.at + 4);
    if (form == 0 || form + 8ULL > length) {
        const bool sampled_voice = text_at(head, 8, "8SVX") || text_at(head, 8, "16SV");
        return iff_inner(head, sampled_voice, text_at(head, 8, "AIFC")) ? type : nullptr;
    }
    if (form < 12 || !chunk_name(head.at + 12) || be32(head.at + 16) + 12ULL > form)
        return nullptr;
    return type;
}

// A fmt chunk's format tag that this tool knows (PCM, MS ADPCM, float,
// A-law, mu-law, IMA ADPCM, GSM 6.10, MPEG layer 3, extensible), with sane
// channels and bits per sample.
bool wave_format(const unsigned char* fmt)
{
    const std::uint32_t tag = le16(fmt);
    const std::uint32_t channels = le16(fmt + 2);
    const std::uint32_t bits = le16(fmt + 14);
    const bool known = (tag >= 1 && tag <= 3) || tag == 6 || tag == 7 || tag == 0x11 ||
                       tag == 0x31 || tag == 0x55 || tag == 0xFFFE;
    return known && channels != 0 && channels <= 256 && bits <= 64;
}

// RIFF WAVE: the RIFF's length fits the file and its chunks lie whole inside
// it up to a fmt chunk with a format and channels, or, when chunks before
// it run past the bytes at hand, as far as those bytes show them. Where the
// length is a stream's placeholder or the file was cut, the bytes at hand
// hold a fmt chunk of a known format instead.
const char* riff_wave(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "RIFF") || !text_at(head, 8, "WAVE"))
        return nullptr;
    const std::uint32_t riff = le32(head.at + 4);
    const bool fits = riff != 0 && riff + 8ULL <= length;
    const unsigned long long riff_end = fits ? riff + 8ULL : head.size;
    unsigned long long at = 12;
    bool chunks = false;
    while (at + 8 <= riff_end) {
        if (at + 8 > head.size)
            return chunks ? "RIFF WAVE" : nullptr;
        const unsigned char* chunk = head.at + at;
        const std::uint32_t size = le32(chunk + 4);
        const bool fmt = text_at(head, static_cast<std::size_t>(at), "fmt ");
        if (!chunk_name(chunk) || (fits && at + 8 + size > riff_end))
            return nullptr;
        if (fmt) {
            if (size < 14 || !holds(head, static_cast<std::size_t>(at) + 8, fits ? 4 : 16) ||
                (!fits && size < 16))
                return nullptr;
            if (!fits)
                return wave_format(chunk + 8) ? "RIFF WAVE" : nullptr;
            return le16(chunk + 8) != 0 && le16(chunk + 10) != 0 ? "RIFF WAVE" : nullptr;
        }
        chunks = true;
        at += 8ULL + size + (size & 1U);
    }
    return nullptr;
}

// Sun/NeXT .au: the data's offset fits the file, and the encoding, rate and
// channels are ones the format defines. The data's size is not asked to
// fit: a stream leaves it unknown, and a cut file keeps its header.
const char* sun_au(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, ".snd") || !holds(head, 0, 24))
        return nullptr;
    const std::uint32_t offset = be32(head.at + 4);
    const std::uint32_t encoding = be32(head.at + 12);
    const std::uint32_t channels = be32(head.at + 20);
    if (offset < 24 || offset > length || encoding == 0 || encoding > 27 ||
        be32(head.at + 16) == 0 || channels == 0 || channels > 256)
        return nullptr;
    return "Sun/NeXT .au";
}

// Creative Voice: the header's check word is the version's complement plus
// 1234h, and the first block lies in the file.
const char* creative_voice(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "Creative Voice File\x1A") || !holds(head, 0, 26))
        return nullptr;
    const std::uint32_t version = le16(head.at + 22);
    if (le16(head.at + 20) < 26 || le16(head.at + 20) > length ||
        le16(head.at + 24) != ((~version + 0x1234U) & 0xFFFFU))
        return nullptr;
    return "Creative Voice";
}

// Atari AVR: the mono, sign and loop words are each 0 or FFFFh, the bits
// per sample 8 or 16 and the rate not 0, before the sound at byte 128.
const char* avr(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "2BIT") || !holds(head, 0, 30) || length < 128)
        return nullptr;
    const auto flag = [&head](std::size_t at) {
        const std::uint32_t word = be16(head.at + at);
        return word == 0 || word == 0xFFFFU;
    };
    const std::uint32_t bits = be16(head.at + 14);
    if (!flag(12) || (bits != 8 && bits != 16) || !flag(16) || !flag(18) ||
        (be32(head.at + 22) & 0xFFFFFFU) == 0)
        return nullptr;
    return "AVR";
}

// NIST SPHERE: the header's size as right-aligned digits on the second
// line, inside the file, and the header's text ending in "end_head" where
// the bytes at hand hold it.
const char* sphere(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "NIST_1A\n") || !holds(head, 0, 16) || head.at[15] != '\n')
        return nullptr;
    std::size_t size = 0;
    for (std::size_t i = 8; i < 15; ++i) {
        const unsigned char c = head.at[i];
        if (c >= '0' && c <= '9')
            size = size * 10 + (c - '0');
        else if (c != ' ' || size != 0)
            return nullptr;
    }
    if (size < 24 || size > length)
        return nullptr;
    if (size > head.size)
        return "NIST SPHERE";
    for (std::size_t at = 16; at + 8 <= size; ++at) {
        if (text_at(head, at, "end_head"))
            return "NIST SPHERE";
    }
    return nullptr;
}

// The channels a MOD's signature at byte 1080 stands for, or 0.
unsigned mod_channels(const unsigned char* p)
{
    const auto is = [p](const char* text) {
        return p[0] == static_cast<unsigned char>(text[0]) &&
               p[1] == static_cast<unsigned char>(text[1]) &&
               p[2] == static_cast<unsigned char>(text[2]) &&
               p[3] == static_cast<unsigned char>(text[3]);
    };
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    if (is("M.K.") || is("M!K!") || is("M&K!") || is("FLT4") || is("N.T."))
        return 4;
    if (is("FLT8") || is("CD81") || is("OKTA") || is("OCTA"))
        return 8;
    if (digit(p[0]) && p[0] != '0' && p[1] == 'C' && p[2] == 'H' && p[3] == 'N')
        return p[0] - '0'; // 1CHN to 9CHN
    if (p[0] == 'T' && p[1] == 'D' && p[2] == 'Z' && digit(p[3]) && p[3] != '0')
        return p[3] - '0'; // TDZ1 to TDZ9
    if (digit(p[0]) && digit(p[1]) && p[2] == 'C' && (p[3] == 'H' || p[3] == 'N')) {
        const unsigned channels = (p[0] - '0') * 10U + (p[1] - '0');
        return channels >= 10 && channels <= 32 ? channels : 0; // 10CH to 32CN
    }
    return 0;
}

// A 31-sample MOD: the signature, a song length and order list in range,
// each sample's finetune and volume in range, and the patterns that the
// order list counts inside the file. The samples, stored last, may run past
// the end of a cut file.
const char* mod(const Bytes& head, unsigned long long length)
{
    if (!holds(head, 0, 1084))
        return nullptr;
    const unsigned channels = mod_channels(head.at + 1080);
    const unsigned song = head.at[950];
    if (channels == 0 || song == 0 || song > 128)
        return nullptr;
    unsigned patterns = 0;
    for (std::size_t i = 952; i < 1080; ++i) {
        if (head.at[i] >= 128)
            return nullptr;
        if (head.at[i] >= patterns)
            patterns = head.at[i] + 1U;
    }
    for (std::size_t i = 0; i < 31; ++i) {
        const unsigned char* sample = head.at + 20 + 30 * i;
        if (sample[24] > 15 || sample[25] > 64)
            return nullptr;
    }
    return 1084ULL + patterns * 256ULL * channels <= length ? "MOD" : nullptr;
}

// FastTracker XM: the end-of-name byte, a known version, and a header size,
// song length and counts in range.
const char* xm(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "Extended Module: ") || !holds(head, 0, 80) || head.at[37] != 0x1A)
        return nullptr;
    const std::uint32_t version = le16(head.at + 58);
    const std::uint32_t header = le32(head.at + 60);
    const std::uint32_t song = le16(head.at + 64);
    const std::uint32_t channels = le16(head.at + 68);
    if (version < 0x0102 || version > 0x0104 || header < 20 || 60ULL + header > length ||
        song == 0 || song > 256 || channels == 0 || channels > 64 || le16(head.at + 70) > 256 ||
        le16(head.at + 72) > 256)
        return nullptr;
    return "XM";
}

// Scream Tracker 3: the end-of-name byte and module type, and the order
// list and the instrument and pattern tables inside the file.
const char* s3m(const Bytes& head, unsigned long long length)
{
    if (!holds(head, 0, 48) || !text_at(head, 44, "SCRM") || head.at[28] != 0x1A ||
        head.at[29] != 16)
        return nullptr;
    const std::uint32_t orders = le16(head.at + 32);
    const std::uint32_t tables = le16(head.at + 34) + le16(head.at + 36);
    return orders <= 256 && 96ULL + orders + 2ULL * tables <= length ? "S3M" : nullptr;
}

// Impulse Tracker: the order list and the instrument, sample and pattern
// offset tables inside the file, and the volumes in range.
const char* impulse(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "IMPM") || !holds(head, 0, 0xC0))
        return nullptr;
    const std::uint32_t orders = le16(head.at + 0x20);
    const std::uint32_t tables = le16(head.at + 0x22) + le16(head.at + 0x24) + le16(head.at + 0x26);
    if (orders > 256 || 0xC0ULL + orders + 4ULL * tables > length || head.at[0x30] > 128 ||
        head.at[0x31] > 128)
        return nullptr;
    return "IT";
}

// OctaMED (MMD0 to MMD3): the song and block array lie inside the module,
// past its 52-byte header, and inside the file, which a cut may have left
// shorter than the module.
const char* med(const Bytes& head, unsigned long long length)
{
    if (!holds(head, 0, 20) || !text_at(head, 0, "MMD") || head.at[3] < '0' || head.at[3] > '3')
        return nullptr;
    const std::uint32_t module = be32(head.at + 4);
    const std::uint32_t song = be32(head.at + 8);
    const std::uint32_t blocks = be32(head.at + 16);
    if (song < 52 || song >= module || song >= length || blocks < 52 || blocks >= module ||
        blocks >= length)
        return nullptr;
    return "MED";
}

// LHA/LZH: a known method and header level; for levels 0 and 1 the
// header's checksum, for level 2 its total size; the first member inside
// the file.
const char* lha(const Bytes& head, unsigned long long length)
{
    if (!holds(head, 0, 22) || head.at[2] != '-' || head.at[3] != 'l' || head.at[6] != '-')
        return nullptr;
    const unsigned char kind = head.at[4];
    const unsigned char method = head.at[5];
    const bool known = (kind == 'h' && ((method >= '0' && method <= '7') || method == 'd')) ||
                       (kind == 'z' && (method == 's' || method == '4' || method == '5'));
    if (!known)
        return nullptr;
    const std::uint32_t packed = le32(head.at + 7);
    const unsigned level = head.at[20];
    if (level == 0 || level == 1) {
        const std::size_t size = head.at[0];
        if (size < 22 || !holds(head, 2, size))
            return nullptr;
        unsigned sum = 0;
        for (std::size_t i = 2; i < 2 + size; ++i)
            sum += head.at[i];
        return (sum & 0xFFU) == head.at[1] && 2ULL + size + packed <= length ? "LHA" : nullptr;
    }
    if (level == 2) {
        const std::uint32_t size = le16(head.at);
        return size >= 26 && 0ULL + size + packed <= length ? "LHA" : nullptr;
    }
    return nullptr;
}

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t count)
{
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

// Amiga LZX: the first entry's pack mode is known and its header's CRC-32
// (over the header with the CRC's own bytes as zeros, then the name and the
// comment) matches.
const char* lzx(const Bytes& head, unsigned long long length)
{
    constexpr std::size_t ENTRY = 10;
    if (!text_at(head, 0, "LZX") || !holds(head, ENTRY, 31))
        return nullptr;
    const unsigned char* entry = head.at + ENTRY;
    const std::size_t name = entry[30];
    const std::size_t comment = entry[14];
    if ((entry[11] != 0 && entry[11] != 2) || !holds(head, ENTRY + 31, name + comment) ||
        ENTRY + 31ULL + name + comment > length)
        return nullptr;
    const unsigned char no_crc[4] = {0, 0, 0, 0};
    std::uint32_t crc = crc32(0, entry, 26);
    crc = crc32(crc, no_crc, 4);
    crc = crc32(crc, entry + 30, 1 + name + comment);
    return crc == le32(entry + 26) ? "LZX" : nullptr;
}

// DMS: the CRC-16 of the 56-byte header's bytes 4 to 53, kept in its last
// two. The length says nothing more: the header is all there is to check.
const char* dms(const Bytes& head, unsigned long long /*length*/)
{
    if (!text_at(head, 0, "DMS!") || !holds(head, 0, 56))
        return nullptr;
    std::uint32_t crc = 0;
    for (std::size_t i = 4; i < 54; ++i) {
        crc ^= head.at[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1U) ^ (0xA001U & (0U - (crc & 1U)));
    }
    return crc == be16(head.at + 54) ? "DMS" : nullptr;
}

// ZIP: an end-of-central-directory record whose comment runs exactly to the
// file's end, whose entry counts agree, and whose central directory ends
// where the record starts (ZIP64: with its locator just before), starting
// with a central directory header where the tail holds that.
const char* zip(const Bytes& tail, unsigned long long length)
{
    if (tail.size < 22)
        return nullptr;
    const unsigned long long tail_start = length - tail.size;
    for (std::size_t at = tail.size - 22;; --at) {
        const unsigned char* record = tail.at + at;
        if (record[0] == 'P' && record[1] == 'K' && record[2] == 5 && record[3] == 6 &&
            le16(record + 20) == tail.size - at - 22 && le16(record + 8) <= le16(record + 10)) {
            const std::uint32_t entries = le16(record + 10);
            const std::uint32_t size = le32(record + 12);
            const std::uint32_t offset = le32(record + 16);
            if (entries == 0xFFFFU || size == 0xFFFFFFFFU || offset == 0xFFFFFFFFU)
                return at >= 20 && text_at(tail, at - 20, "PK\x06\x07") ? "ZIP" : nullptr;
            const unsigned long long record_at = tail_start + at;
            if (offset + 0ULL + size > record_at || (entries == 0) != (size == 0))
                return nullptr;
            // Where a self-extractor's program comes first, the directory
            // lies as far from the record as its size, whatever its offset.
            const unsigned long long directory = record_at - size;
            if (entries != 0 && directory >= tail_start &&
                !text_at(tail, static_cast<std::size_t>(directory - tail_start), "PK\x01\x02"))
                return nullptr;
            return "ZIP";
        }
        if (at == 0)
            return nullptr;
    }
}

// gzip: method 8 (deflate), no reserved flag bit set, and room for the
// header and the trailer.
const char* gzip(const Bytes& head, unsigned long long length)
{
    if (!holds(head, 0, 10) || head.at[0] != 0x1F || head.at[1] != 0x8B || head.at[2] != 8 ||
        (head.at[3] & 0xE0U) != 0 || length < 18)
        return nullptr;
    return "gzip";
}

// PowerPacker: the four offset lengths of the efficiency table in range and
// in order, and the trailer's unpacked length and skipped bits.
const char* powerpacker(const Bytes& head, const Bytes& tail, unsigned long long length)
{
    if (!text_at(head, 0, "PP20") || !holds(head, 0, 8) || length < 12 || tail.size < 4)
        return nullptr;
    for (std::size_t i = 4; i < 8; ++i) {
        if (head.at[i] < 9 || head.at[i] > 15 || (i > 4 && head.at[i] < head.at[i - 1]))
            return nullptr;
    }
    const unsigned char* trailer = tail.at + tail.size - 4;
    return be24(trailer) != 0 && trailer[3] < 32 ? "PowerPacker" : nullptr;
}

// FLAC: the first metadata block is a STREAMINFO of its fixed 34 bytes, with
// block sizes in order.
const char* flac(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "fLaC") || !holds(head, 0, 42) || length < 42 ||
        (head.at[4] & 0x7FU) != 0 || be24(head.at + 5) != 34)
        return nullptr;
    const std::uint32_t smallest = be16(head.at + 8);
    return smallest >= 16 && be16(head.at + 10) >= smallest ? "FLAC" : nullptr;
}

// Ogg: version 0, a first page that begins a stream and no unknown flag, and
// the page with its segment table inside the file.
const char* ogg(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "OggS") || !holds(head, 0, 27) || head.at[4] != 0 ||
        (head.at[5] & 0xF8U) != 0 || (head.at[5] & 0x02U) == 0)
        return nullptr;
    const std::size_t segments = head.at[26];
    if (!holds(head, 27, segments))
        return nullptr;
    unsigned long long page = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i)
        page += head.at[27 + i];
    return page <= length ? "Ogg" : nullptr;
}

// MP3 with an ID3v2 tag: version 2 to 4, no flag the version lacks, a
// syncsafe size (no byte's top bit set), and the tag inside the file.
const char* id3(const Bytes& head, unsigned long long length)
{
    if (!text_at(head, 0, "ID3") || !holds(head, 0, 10))
        return nullptr;
    const unsigned version = head.at[3];
    const unsigned flags = head.at[5];
    constexpr unsigned UNUSED_FLAGS[] = {0x3F, 0x1F, 0x0F}; // versions 2, 3, 4
    if (version < 2 || version > 4 || head.at[4] == 0xFF ||
        (flags & UNUSED_FLAGS[version - 2]) != 0)
        return nullptr;
    std::uint32_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        if (head.at[i] >= 0x80)
            return nullptr;
        size = (size << 7U) | head.at[i];
    }
    const std::uint32_t footer = version == 4 && (flags & 0x10U) != 0 ? 10 : 0;
    return 10ULL + size + footer <= length ? "MP3" : nullptr;
}

// A format told by the file's first bytes and its length: its name, or
// nullptr.
using Recogniser = const char* (*)(const Bytes& head, unsigned long long length);

// The sound files, modules and compressed sound, whose magic and fields
// say enough to be looked for behind a few bytes too. Tried in this order;
// the first to name the file names it.
constexpr Recogniser SOUND_FORMATS[] = {
    iff, riff_wave, sun_au, creative_voice, avr, sphere, xm, s3m, impulse, med, mod, flac, ogg, id3,
};

// The archives told by their first bytes, tried after the sound formats.
constexpr Recogniser ARCHIVES_AT_START[] = {lha, lzx, dms, gzip};

template <std::size_t N>
const char* first_format(const Recogniser (&recognisers)[N], const Bytes& head,
                         unsigned long long length)
{
    for (const Recogniser recognise : recognisers) {
        const char* format = recognise(head, length);
        if (format != nullptr)
            return format;
    }
    return nullptr;
}

const char* sound_format(const Bytes& head, unsigned long long length)
{
    return first_format(SOUND_FORMATS, head, length);
}

// Every format, over ends that are there. PowerPacker's and ZIP's records
// lie at the file's end, so they come last, with the tail.
const char* any_format(const Bytes& head, const Bytes& tail, unsigned long long length)
{
    if (head.size > length || tail.size > length)
        return nullptr;
    const char* format = sound_format(head, length);
    if (format == nullptr)
        format = first_format(ARCHIVES_AT_START, head, length);
    if (format == nullptr)
        format = powerpacker(head, tail, length);
    if (format == nullptr)
        format = zip(tail, length);
    return format;
}

// Any format at the file's start, else sound_format's up to HEADER_SHIFT
// bytes into it. Archives are looked for at the start alone: the weaker
// magic of some (gzip's three bytes) would name sound somewhere in 17
// places.
const char* format_shifted(const Bytes& head, const Bytes& tail, unsigned long long length)
{
    const char* format = any_format(head, tail, length);
    if (head.size > length)
        return format;
    for (std::size_t shift = 1; format == nullptr && shift <= HEADER_SHIFT; ++shift) {
        if (shift > head.size)
            break;
        format = sound_format(Bytes{head.at + shift, head.size - shift}, length - shift);
    }
    return format;
}

void toggle(unsigned char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(bytes[i] ^ 0x80U);
}

} // namespace

const char* header_format(const FileEnds& ends)
{
    // Missing ends are empty ones, never a null pointer to read through.
    static const unsigned char none[1] = {0};
    const Bytes head = ends.head == nullptr ? Bytes{none, 0} : Bytes{ends.head, ends.head_size};
    const Bytes tail = ends.tail == nullptr ? Bytes{none, 0} : Bytes{ends.tail, ends.tail_size};
    return any_format(head, tail, ends.length);
}

HeaderFound find_header(unsigned char* head, std::size_t head_size, unsigned char* tail,
                        std::size_t tail_size, unsigned long long length)
{
    const Bytes head_bytes = {head, head_size};
    const Bytes tail_bytes = {tail, tail_size};
    HeaderFound found;
    found.format = format_shifted(head_bytes, tail_bytes, length);
    if (found.format != nullptr)
        return found;
    toggle(head, head_size);
    toggle(tail, tail_size);
    found.format = format_shifted(head_bytes, tail_bytes, length);
    found.converted = found.format != nullptr;
    toggle(head, head_size);
    toggle(tail, tail_size);
    return found;
}
