/*
 * Reads tracker modules and WAV files into memory and copies out their 8-bit samples as clips.
 * module_samples picks the XM or the ProTracker reader by the file's first bytes, while
 * wav_samples walks RIFF chunks itself. Each reader moves an offset through the file, and as the
 * number readers and clip check no bounds, the offset has to be checked before they are called. A
 * file that ends early yields the clips found up to that point.
 */
#include "sound_files.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "test_support.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Lowest byte first: 34 12 in hex reads as 0x1234. size may be at most 4, and the caller must know
// that the bytes exist.
std::uint32_t little(const Bytes& b, std::size_t at, unsigned size)
{
    std::uint32_t value = 0;
    for (unsigned i = size; i-- > 0;)
        value = value << 8 | b[at + i];
    return value;
}

std::uint32_t big(const Bytes& b, std::size_t at, unsigned size)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = value << 8 | b[at + i];
    return value;
}

Clip clip(const std::string& path, std::size_t number, const unsigned char* from, std::size_t size,
          bool is_signed)
{
    return {path + "#" + std::to_string(number), Bytes(from, from + size), is_signed};
}

// The number of channels a ProTracker tag at offset 1080 names, or 0 when
// there is none (an old 15-sample module, which has no tag to tell it by).
unsigned mod_channels(const Bytes& b)
{
    // Reads bytes 1080 to 1083, so the file must hold at least 1084; protracker checks this first.
    const std::string tag(reinterpret_cast<const char*>(b.data() + 1080), 4);
    if (tag == "M.K." || tag == "M!K!" || tag == "FLT4" || tag == "4CHN")
        return 4;
    if (tag == "FLT8" || tag == "OKTA" || tag == "CD81")
        return 8;
    if (tag[1] == 'C' && tag[2] == 'H' && tag[3] == 'N' && tag[0] >= '1' && tag[0] <= '9')
        return static_cast<unsigned>(tag[0] - '0');
    // Two-digit counts: "12CH" gives 12.
    if (tag[2] == 'C' && (tag[3] == 'H' || tag[3] == 'N') && tag[0] >= '0' && tag[0] <= '9' &&
        tag[1] >= '0' && tag[1] <= '9')
        return static_cast<unsigned>((tag[0] - '0') * 10 + (tag[1] - '0'));
    return 0;
}

std::vector<Clip> protracker(const std::string& path, const Bytes& b)
{
    std::vector<Clip> clips;
    if (b.size() < 1084)
        return clips;
    const unsigned channels = mod_channels(b);
    if (channels == 0)
        return clips;
    unsigned patterns = 0;
    // The number of patterns is not stored; it is the highest entry in the 128-byte order table
    // plus one. If that entry is 5 in a 4-channel module, 6 patterns of 1024 bytes put the first
    // sample at 1084 + 6144 = 7228.
    for (std::size_t i = 0; i < 128; ++i)
        patterns = b[952 + i] + 1U > patterns ? b[952 + i] + 1U : patterns;
    std::size_t at = 1084 + std::size_t{patterns} * 64 * channels * 4;
    for (std::size_t s = 0; s < 31; ++s) {
        // Lengths are stored in 16-bit words, high byte first: 00 10 in hex is 16 words, or 32
        // bytes.
        const std::size_t size = std::size_t{big(b, 20 + s * 30 + 22, 2)} * 2;
        if (at + size > b.size())
            break;
        // A sample of one word or none gives no clip, but the offset still moves past it.
        if (size > 2)
            clips.push_back(clip(path, s + 1, b.data() + at, size, true));
        at += size;
    }
    return clips;
}

std::vector<Clip> fasttracker(const std::string& path, const Bytes& b)
{
    std::vector<Clip> clips;
    if (b.size() < 80)
        return clips;
    const std::size_t patterns = little(b, 70, 2);
    const std::size_t instruments = little(b, 72, 2);
    // The header's size counts from offset 60, where the size field itself stands.
    std::size_t at = 60 + std::size_t{little(b, 60, 4)};
    for (std::size_t p = 0; p < patterns; ++p) {
        if (at + 9 > b.size())
            return clips;
        at += little(b, at, 4) + little(b, at + 7, 2);
    }
    std::size_t number = 0;
    for (std::size_t i = 0; i < instruments; ++i) {
        if (at + 29 > b.size())
            return clips;
        const std::size_t header = little(b, at, 4);
        const std::size_t samples = little(b, at + 27, 2);
        std::size_t sample_header = samples > 0 && at + 33 <= b.size() ? little(b, at + 29, 4) : 0;
        at += header;
        // All sample headers of an instrument come before its sample data, so the lengths are
        // gathered first and the data read in a second pass.
        std::vector<std::pair<std::size_t, bool>> sizes; // length in bytes, 16-bit
        for (std::size_t s = 0; s < samples; ++s) {
            if (at + 15 > b.size())
                return clips;
            sizes.emplace_back(little(b, at, 4), (b[at + 14] & 0x10) != 0);
            at += sample_header;
        }
        for (const auto& [size, wide] : sizes) {
            if (at + size > b.size())
                return clips;
            // Skipped samples are numbered too, so a clip's number is its place in the file.
            ++number;
            if (!wide && size > 2) {
                // Each byte is the difference from the one before.
                Bytes samples_out(size);
                unsigned char value = 0;
                for (std::size_t k = 0; k < size; ++k) {
                    // The sum wraps at 256, as the coding needs: differences 5 and 254 give 5,
                    // then 3.
                    value = static_cast<unsigned char>(value + b[at + k]);
                    samples_out[k] = value;
                }
                clips.push_back({path + "#" + std::to_string(number), samples_out, true});
            }
            at += size;
        }
    }
    return clips;
}

} // namespace

std::vector<Clip> module_samples(const std::string& path)
{
    const Bytes b = file_bytes(path);
    if (b.size() >= 17 && std::memcmp(b.data(), "Extended Module: ", 17) == 0)
        return fasttracker(path, b);
    return protracker(path, b);
}

std::vector<Clip> wav_samples(const std::string& path)
{
    const Bytes b = file_bytes(path);
    std::vector<Clip> clips;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return clips;
    bool mono_8_bit = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::size_t size = little(b, at + 4, 4);
        const std::size_t body = at + 8;
        // PCM, one channel, 8 bits. The flag must be set before the data chunk is met, as the walk
        // ends there.
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && body + 16 <= b.size())
            mono_8_bit = little(b, body, 2) == 1 && little(b, body + 2, 2) == 1 &&
                         little(b, body + 14, 2) == 8;
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            if (mono_8_bit) {
                // A stated size that runs past the end of the file is trimmed to the bytes
                // present.
                const std::size_t end = body + size < b.size() ? body + size : b.size();
                clips.push_back(clip(path, 1, b.data() + body, end - body, false));
            }
            break;
        }
        // Chunks are padded to an even length: a body of 5 bytes takes up 6.
        at = body + size + (size & 1);
    }
    return clips;
}
