// Files that are no raw sample: a sound file with a header, a tracker
// module, an archive or a compressed file, told by their structure from a
// file's first and last bytes, so that no header is converted as sound. A
// pure function over bytes, with no I/O: the probe and the web page alike
// read the bytes and ask.
#pragma once

#include <cstddef>

// How many bytes before a header still leave it named: a tool or a
// transfer that put a few bytes in front leaves no raw sample either.
inline constexpr std::size_t HEADER_SHIFT = 16;
// The most of a file's first bytes that any format needs (a MOD's signature
// ends at byte 1084, HEADER_SHIFT bytes later behind a prefix), and of its
// last bytes (a ZIP's end-of-central-directory record with the longest
// comment).
inline constexpr std::size_t HEADER_HEAD_BYTES = 1084 + HEADER_SHIFT;
inline constexpr std::size_t HEADER_TAIL_BYTES = 22 + 65535;

struct FileEnds {
    // The file's first min(length, HEADER_HEAD_BYTES) bytes; fewer make
    // some formats unrecognisable, never a raw sample a format.
    const unsigned char* head = nullptr;
    std::size_t head_size = 0;
    // Its last tail_size bytes, as many as HEADER_TAIL_BYTES or the length;
    // fewer only hide a ZIP whose comment does not fit in them.
    const unsigned char* tail = nullptr;
    std::size_t tail_size = 0;
    unsigned long long length = 0; // the whole file's
};

// The name of the format whose structure the bytes show, for the line
// "NAME: <format> file, not a raw sample", or nullptr for none: the file is
// then read as sound. A magic number alone never decides: each format also
// needs a second field that agrees with it. A length field that a pipe left
// as a placeholder or a cut left too large does not unname a file whose
// fields inside agree.
const char* header_format(const FileEnds& ends);

// What a file's ends show, as find_header tells it.
struct HeaderFound {
    const char* format = nullptr; // as header_format names it, or nullptr
    // Shown only with every byte's top bit toggled back: a file with a
    // header that zurpa converted whole by mistake, which one more run
    // restores.
    bool converted = false;
};

// header_format at the file's start or up to HEADER_SHIFT bytes into it,
// over the bytes as they are, then toggled back (flip_block's change
// undone). The ends are the caller's copies, head_size and tail_size bytes
// there to read and write (none for a size of 0): they are toggled in
// place and back again, and left as they came.
HeaderFound find_header(unsigned char* head, std::size_t head_size, unsigned char* tail,
                        std::size_t tail_size, unsigned long long length);
