// The page's side of the tool: what zurpa.html calls in its WebAssembly
// module. The page reads the file in pieces and hands each to this module
// through one piece of memory; here the pieces go through the same flip and
// the same detector as zurpa and zurpa-probe, and the answer comes back as
// the probe's own words and status, which the page shows as they are.

#include <cstddef>

#include "converter/flip.h"
#include "detector/detector_state.h"
#include "formats/sample_header.h"
#include "probe/answer_text.h"
#include "shared/min_max.h"

// The names the page calls, and nothing else leaves the module.
#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// One piece of the file at a time, small beside any browser's memory: in
// headless Chromium a 64 MiB file read in 16 MiB slices took 160 ms, in
// 4 MiB slices 250 ms, in 1 MiB slices 390 ms.
constexpr std::size_t PIECE_SIZE = std::size_t{16} << 20;
alignas(64) unsigned char piece[PIECE_SIZE];

// The first and last bytes of a file, which the page hands over before the
// passes: as many as the header recognition asks for, as the probe reads
// them.
constexpr std::size_t HEAD_SIZE = HEADER_HEAD_BYTES;
constexpr std::size_t TAIL_SIZE = HEADER_TAIL_BYTES;
static_assert(HEAD_SIZE + TAIL_SIZE <= PIECE_SIZE);

// The probe of one file at a time: the same fixed-size state as the
// console's, static here too.
DetectorState detector;
unsigned long long probed_length = 0;
// Room for the counts the first pass keeps, for files of up to 256 MiB (7
// MiB of the page's 32): a file that needs a second pass is read once.
CandidateCounts kept_counts[detector_kept_entries(1ULL << 28)];

// The answer's text, as zurpa-probe shows it after the name and ": ".
char answer[ANSWER_TEXT_SIZE];

// The waveform: for each column of the view, the least and the most byte
// value read as signed and as unsigned, each as a height from 0 (the
// reading's lowest sample) to 255. A column that no byte falls in keeps
// its least above its most.
constexpr unsigned WAVE_COLUMNS_LIMIT = 4096;
unsigned char wave[WAVE_COLUMNS_LIMIT * 4];
unsigned long long wave_first = 0;
unsigned long long wave_span = 0;
unsigned wave_columns = 0;

// Lengths and offsets cross from the page as doubles, exact below 2^53
// bytes, far past any file a browser hands over.
unsigned long long whole(double value)
{
    return value <= 0 ? 0 : static_cast<unsigned long long>(value);
}

// The least and the most of a column's bytes in both readings; the signed
// reading's height is the byte with its top bit toggled.
void wave_column(unsigned column, const unsigned char* bytes, std::size_t count)
{
    unsigned char low = 255;
    unsigned char high = 0;
    unsigned char flipped_low = 255;
    unsigned char flipped_high = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char byte = bytes[i];
        const auto flipped = static_cast<unsigned char>(byte ^ 0x80U);
        low = min_of(byte, low);
        high = max_of(byte, high);
        flipped_low = min_of(flipped, flipped_low);
        flipped_high = max_of(flipped, flipped_high);
    }
    unsigned char* at = wave + std::size_t{column} * 4;
    at[0] = min_of(flipped_low, at[0]);
    at[1] = max_of(flipped_high, at[1]);
    at[2] = min_of(low, at[2]);
    at[3] = max_of(high, at[3]);
}

} // namespace

PAGE_EXPORT("piece") unsigned char* page_piece()
{
    return piece;
}

PAGE_EXPORT("piece_size") std::size_t page_piece_size()
{
    return PIECE_SIZE;
}

PAGE_EXPORT("head_size") std::size_t page_head_size()
{
    return HEAD_SIZE;
}

PAGE_EXPORT("tail_size") std::size_t page_tail_size()
{
    return TAIL_SIZE;
}

PAGE_EXPORT("answer_text") const char* page_answer_text()
{
    return answer;
}

// Starts the probe of a file of length bytes.
PAGE_EXPORT("probe_start") void page_probe_start(double length)
{
    probed_length = whole(length);
    detector_keep_counts(detector, kept_counts, sizeof kept_counts / sizeof kept_counts[0]);
    detector_start(detector, probed_length);
}

// The file's first head bytes lie at the piece's start, its last tail
// bytes right after HEAD_SIZE (either may be shorter than its size, in a
// short file, and the two may overlap). Returns the status once these
// settle the answer, its text in answer_text; -1 when the passes must.
PAGE_EXPORT("probe_ends") int page_probe_ends(std::size_t head, std::size_t tail)
{
    const HeaderFound found = find_header(piece, min_of(head, HEAD_SIZE), piece + HEAD_SIZE,
                                          min_of(tail, TAIL_SIZE), probed_length);
    if (found.format == nullptr)
        return -1;
    return header_text(found, answer, sizeof answer);
}

// The next count bytes of the pass, at the piece's start.
PAGE_EXPORT("probe_feed") void page_probe_feed(std::size_t count)
{
    detector_feed(detector, piece, min_of(count, PIECE_SIZE));
}

// Ends the pass; 1 when the detector wants one more over the file.
PAGE_EXPORT("probe_end_pass") int page_probe_end_pass()
{
    return detector_end_pass(detector) ? 1 : 0;
}

// The answer after the last pass: the status, the text in answer_text.
PAGE_EXPORT("probe_answer") int page_probe_answer()
{
    return verdict_text(detector_verdict(detector), answer, sizeof answer);
}

// The answer of a file the page could not read through.
PAGE_EXPORT("probe_unreadable") int page_probe_unreadable()
{
    return unreadable_text(answer, sizeof answer);
}

// Converts the first count bytes of the piece, in place, with zurpa's own
// flip.
PAGE_EXPORT("flip") void page_flip(std::size_t count)
{
    flip_block(piece, min_of(count, PIECE_SIZE));
}

// Starts a waveform of columns columns over the bytes from first up to
// last; returns where the columns are kept (four bytes each: signed least
// and most, unsigned least and most).
PAGE_EXPORT("wave_start")
unsigned char* page_wave_start(double first, double last, unsigned columns)
{
    wave_first = whole(first);
    const unsigned long long end = whole(last);
    wave_span = end > wave_first ? end - wave_first : 0;
    wave_columns = min_of(columns, WAVE_COLUMNS_LIMIT);
    for (unsigned column = 0; column < wave_columns; ++column) {
        unsigned char* at = wave + std::size_t{column} * 4;
        at[0] = at[2] = 255;
        at[1] = at[3] = 0;
    }
    return wave;
}

// The count bytes at the piece's start, which lie at offset in the file;
// those outside the view are passed over.
PAGE_EXPORT("wave_feed") void page_wave_feed(double offset, std::size_t count)
{
    if (wave_columns == 0 || wave_span == 0)
        return;
    unsigned long long at = whole(offset);
    const unsigned long long end = at + min_of(count, PIECE_SIZE);
    const unsigned long long view_end = wave_first + wave_span;
    if (at < wave_first)
        at = wave_first;
    const unsigned long long stop = min_of(end, view_end);
    const unsigned long long piece_start = whole(offset);
    while (at < stop) {
        // The column at holds, and where that column ends: the bytes from
        // first + ceil(c * span / columns) on fall in column c.
        const unsigned long long into = at - wave_first;
        const auto column = static_cast<unsigned>(into * wave_columns / wave_span);
        const unsigned long long column_end =
            wave_first + ((column + 1ULL) * wave_span + wave_columns - 1) / wave_columns;
        const unsigned long long until = min_of(column_end, stop);
        wave_column(column, piece + (at - piece_start), static_cast<std::size_t>(until - at));
        at = until;
    }
}
