#include "probe/probe.h"

#include <cstring>

#include "detector/detector_state.h"
#include "formats/sample_header.h"
#include "probe/probe_file.h"
#include "probe/verdict_words.h"
#include "shared/console.h"
#include "shared/display_name.h"
#include "shared/min_max.h"

namespace {

void usage(std::FILE* to)
{
    std::fprintf(to, "usage: %s [--] FILE...\n", PROBE_NAME);
}

void help()
{
    usage(stdout);
    std::printf("Tells whether raw 8-bit samples are signed (Amiga) or unsigned (PC), and\n"
                "where a conversion that was cut off stopped. It only reads the files.\n"
                "One line per file: its name, then signed, unsigned, cannot tell\n"
                "(WHY), cannot read, or a part-way answer such as\n"
                "  unsigned to byte LO, signed from byte HI\n"
                "or, where pages of both forms lie scattered (as a power cut may leave\n"
                "them; restore such a file from its copy),\n"
                "  mixed signed and unsigned\n");
    // In two pieces: DOS's runtime formats at most 512 bytes at a time.
    std::printf("A file with a header (IFF, AIFF, WAV, .au, VOC, a module, an archive)\n"
                "is named: NAME: IFF 8SVX file, not a raw sample.\n"
                "Exit status, the largest over the files: 0 signed, 1 unsigned,\n"
                "2 converted part-way or mixed, 3 cannot tell, 6 a header, 4 cannot\n"
                "read, 5 usage error (6 ranks between 3 and 4).\n");
}

// What a verdict's line says after the name, and the status it stands for.
int show(const char* name, const SampleVerdict& verdict)
{
    const VerdictWords words = verdict_words(verdict);
    if (words.second != nullptr)
        std::printf("%s: %s to byte %llu, %s from byte %llu\n", name, words.first, verdict.low,
                    words.second, verdict.high);
    else if (words.reason != nullptr)
        std::printf("%s: %s (%s)\n", name, words.first, words.reason);
    else
        std::printf("%s: %s\n", name, words.first);
    return words.status;
}

// The progress shown on the error stream: the text, rewritten in place
// over what was there, padded to cover the longer text before it.
void show_progress(ProbeProgress& progress, const char* text)
{
    char line[PROGRESS_NAME + 40];
    std::size_t size = 0;
    line[size++] = '\r';
    std::size_t width = 0;
    while (text[width] != '\0' && size < sizeof line - 1)
        line[size++] = text[width++];
    for (std::size_t i = width; i < progress.width && size < sizeof line - 1; ++i)
        line[size++] = ' ';
    line[size] = '\0';
    progress.write(line);
    progress.width = width;
}

// Appends the decimal digits of value to text at size.
void put_number(char* text, std::size_t& size, unsigned value)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text[size++] = digits[--count];
}

// One file, one line. The name is rewritten in place for showing once the
// file has been opened by it.
int probe_file(char* name, NameCharset charset, bool terminal)
{
    unsigned long long length = 0;
    std::FILE* stream = open_probe(name, length);
    SampleVerdict verdict;
    HeaderFound found;
    bool read = false;
    ProbeProgress progress;
    if (stream != nullptr) {
        progress.start = progress.clock();
        progress.length = length;
        if (terminal)
            progress_name(progress, name, charset);
        // Unbuffered, each piece moves straight from the file into the
        // piece; should the request fail, buffered reads are still correct.
        static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
        const ProbePiece piece = probe_piece();
        read = probe_header(stream, length, piece.bytes, piece.size, found);
        if (read && found.format == nullptr)
            read = probe_stream(stream, length, piece.bytes, piece.size, verdict,
                                terminal ? &progress : nullptr, piece.counts, piece.count_entries);
        progress_end(progress);
        // Opened for reading alone: a failing close loses nothing.
        static_cast<void>(std::fclose(stream));
    }
    make_name_as_given(name, charset);
    int status = PROBE_CANNOT_READ;
    if (read && found.format != nullptr) {
        if (found.converted)
            std::printf("%s: %s file, %s\n", name, found.format, CONVERTED_HEADER);
        else
            std::printf("%s: %s file, not a raw sample\n", name, found.format);
        status = PROBE_HEADER;
    } else if (read) {
        status = show(name, verdict);
    } else {
        std::printf("%s: cannot read\n", name);
    }
    // The status is the answer, whether or not the line could be shown:
    // scripts go by the status.
    static_cast<void>(std::fflush(stdout));
    return status;
}

} // namespace

void progress_name(ProbeProgress& progress, const char* name, NameCharset charset)
{
    std::size_t size = 0;
    while (name[size] != '\0' && size < PROGRESS_NAME) {
        progress.name[size] = name[size];
        ++size;
    }
    // A character cut in two shows as '?', as any byte that is no UTF-8.
    progress.name[size] = '\0';
    make_name_as_given(progress.name, charset);
    if (name[size] == '\0')
        return;
    size = 0;
    while (progress.name[size] != '\0')
        ++size;
    for (const char* dots = "..."; *dots != '\0'; ++dots)
        progress.name[size++] = *dots;
    progress.name[size] = '\0';
}

void progress_step(ProbeProgress& progress, std::size_t count)
{
    progress.done += count;
    if (progress.shown < 0) {
        // Shown only once a file has taken a second; a clock that went
        // back passed DOS's midnight or wrapped, and counts as long.
        const unsigned long now = progress.clock();
        if (now >= progress.start && now - progress.start < PROGRESS_AFTER_MS)
            return;
    }
    // The share in 32-bit arithmetic, as DOS has it: both terms cut to 24
    // bits first.
    unsigned long long done = progress.done;
    unsigned long long length = progress.length;
    while (length > 0xFFFFFFU) {
        done >>= 1U;
        length >>= 1U;
    }
    if (length == 0)
        return;
    const int percent = static_cast<int>(static_cast<unsigned long>(done) * 100UL /
                                         static_cast<unsigned long>(length));
    if (percent == progress.shown && progress.pass == progress.shown_pass)
        return;
    char text[PROGRESS_NAME + 32];
    std::size_t size = 0;
    for (const char* c = progress.name; *c != '\0'; ++c)
        text[size++] = *c;
    if (size > 0) {
        text[size++] = ':';
        text[size++] = ' ';
    }
    if (progress.pass > 0) {
        for (const char* word = "pass "; *word != '\0'; ++word)
            text[size++] = *word;
        put_number(text, size, progress.pass + 1);
        text[size++] = ',';
        text[size++] = ' ';
    }
    put_number(text, size, static_cast<unsigned>(percent));
    text[size++] = '%';
    text[size] = '\0';
    show_progress(progress, text);
    progress.shown = percent;
    progress.shown_pass = progress.pass;
}

void progress_pass(ProbeProgress& progress)
{
    ++progress.pass;
    progress.done = 0;
}

void progress_end(ProbeProgress& progress)
{
    if (progress.shown < 0)
        return;
    show_progress(progress, "");
    progress.write("\r");
    progress.shown = -1;
}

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

int probe_main(int argc, char* argv[])
{
    // Options first, wherever they stand, up to "--"; "-" alone is a name.
    int files = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!options_end && is_help_request(arg)) {
            help();
            return 0;
        }
        if (options_end || arg[0] != '-' || arg[1] == '\0') {
            ++files;
        } else if (std::strcmp(arg, "--") == 0) {
            options_end = true;
        } else if (std::strcmp(arg, "--help") == 0) {
            help();
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", PROBE_NAME, ZURPA_VERSION);
            return 0;
        } else {
            // Shown as a name is, so that it cannot drive the terminal.
            make_name_as_given(arg, prepare_console());
            std::fprintf(stderr, "%s: unknown option %s\n", PROBE_NAME, arg);
            usage(stderr);
            return PROBE_USAGE;
        }
    }
    if (files == 0) {
        usage(stderr);
        return PROBE_USAGE;
    }
    const NameCharset charset = prepare_console();
    const bool terminal = error_is_terminal();
    int status = PROBE_SIGNED;
    options_end = false;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        if (!options_end && std::strcmp(arg, "--") == 0) {
            options_end = true;
            continue;
        }
        if (!options_end && arg[0] == '-' && arg[1] != '\0')
            continue;
        const int answer = probe_file(arg, charset, terminal);
        if (probe_rank(answer) > probe_rank(status))
            status = answer;
    }
    return status;
}
