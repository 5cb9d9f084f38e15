#include "probe/probe_stream.h"

#include <cstdio>

#include "detector/detector_state.h"
#include "probe/probe_file.h"
#include "shared/min_max.h"

bool probe_header(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, HeaderFound& found)
{
    found = {};
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0)
        return false;
    std::size_t head = min_of(piece_size, HEADER_HEAD_BYTES);
    if (head > length)
        head = static_cast<std::size_t>(length);
    // The tail goes after the head, in what the piece has left.
    std::size_t tail = min_of(piece_size - head, HEADER_TAIL_BYTES);
    if (tail > length)
        tail = static_cast<std::size_t>(length);
    if (std::fread(piece, 1, head, stream) != head)
        return false;
    if (tail > 0 &&
        (!seek_probe(stream, length - tail) || std::fread(piece + head, 1, tail, stream) != tail))
        return false;
    if (std::fsetpos(stream, &start) != 0)
        return false;
    found = find_header(piece, head, piece + head, tail, length);
    return true;
}

namespace {

// The open stream as the detector's source: each pass from where the probe
// began, read in pieces of piece_size.
struct StreamSource {
    std::FILE* stream;
    std::fpos_t start;
    unsigned char* piece;
    std::size_t piece_size;
    ProbeProgress* progress;
    bool started;
};

bool next_piece(void* source, unsigned long long offset, unsigned long long left,
                const unsigned char*& bytes, std::size_t& count)
{
    auto& s = *static_cast<StreamSource*>(source);
    if (offset == 0) {
        if (s.started) {
            if (s.progress != nullptr)
                progress_pass(*s.progress);
            if (std::fsetpos(s.stream, &s.start) != 0)
                return false;
        }
        s.started = true;
    }
    const std::size_t want =
        static_cast<std::size_t>(min_of<unsigned long long>(left, s.piece_size));
    // Short only when a read failed or the file was cut short under the
    // probe: either way this file's bytes are not all known.
    if (std::fread(s.piece, 1, want, s.stream) != want)
        return false;
    if (s.progress != nullptr)
        progress_step(*s.progress, want);
    bytes = s.piece;
    count = want;
    return true;
}

} // namespace

bool probe_stream(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, SampleVerdict& verdict, ProbeProgress* progress,
                  CandidateCounts* counts, std::size_t count_entries)
{
    StreamSource source = {stream, {}, nullptr, piece_size, progress, false};
    source.piece = piece; // apart, or clang-tidy takes piece for read-only
    if (std::fgetpos(stream, &source.start) != 0)
        return false;
    // The detector's state is of a fixed size, but not small: static, off
    // the DOS stack of a few KiB.
    static DetectorState state;
    detector_keep_counts(state, counts, count_entries);
    return detector_probe(state, length, next_piece, &source, verdict);
}
