#include "probe.h"

#include <cstring>

#include "console.h"
#include "display_name.h"
#include "probe_file.h"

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
                "One line per file: its name, then signed, unsigned, cannot tell,\n"
                "cannot read, or a part-way answer such as\n"
                "  unsigned to byte LO, signed from byte HI\n"
                "or, where pages of both forms lie scattered (as a power cut may leave\n"
                "them; restore such a file from its copy),\n"
                "  mixed signed and unsigned\n"
                "Exit status, the largest over the files: 0 signed, 1 unsigned,\n"
                "2 converted part-way or mixed, 3 cannot tell, 4 cannot read,\n"
                "5 usage error.\n");
}

// What a verdict's line says after the name, and the status it stands for.
int show(const char* name, const SampleVerdict& verdict)
{
    switch (verdict.form) {
    case SampleForm::signed_form:
        std::printf("%s: signed\n", name);
        return PROBE_SIGNED;
    case SampleForm::unsigned_form:
        std::printf("%s: unsigned\n", name);
        return PROBE_UNSIGNED;
    case SampleForm::unsigned_then_signed:
        std::printf("%s: unsigned to byte %llu, signed from byte %llu\n", name, verdict.low,
                    verdict.high);
        return PROBE_PART_WAY;
    case SampleForm::signed_then_unsigned:
        std::printf("%s: signed to byte %llu, unsigned from byte %llu\n", name, verdict.low,
                    verdict.high);
        return PROBE_PART_WAY;
    case SampleForm::mixed:
        std::printf("%s: mixed signed and unsigned\n", name);
        return PROBE_PART_WAY;
    case SampleForm::cannot_tell:
        break;
    }
    std::printf("%s: cannot tell\n", name);
    return PROBE_CANNOT_TELL;
}

// One file, one line. The name is rewritten in place for showing once the
// file has been opened by it.
int probe_file(char* name, NameCharset charset)
{
    unsigned long long length = 0;
    std::FILE* stream = open_probe(name, length);
    SampleVerdict verdict;
    bool read = false;
    if (stream != nullptr) {
        // Unbuffered, each piece moves straight from the file into the
        // piece; should the request fail, buffered reads are still correct.
        static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));
        const ProbePiece piece = probe_piece();
        read = probe_stream(stream, length, piece.bytes, piece.size, verdict);
        // Opened for reading alone: a failing close loses nothing.
        static_cast<void>(std::fclose(stream));
    }
    make_display_name(name, charset);
    int status = PROBE_CANNOT_READ;
    if (read)
        status = show(name, verdict);
    else
        std::printf("%s: cannot read\n", name);
    // The status is the answer, whether or not the line could be shown:
    // scripts go by the status.
    static_cast<void>(std::fflush(stdout));
    return status;
}

} // namespace

bool probe_stream(std::FILE* stream, unsigned long long length, unsigned char* piece,
                  std::size_t piece_size, SampleVerdict& verdict)
{
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0)
        return false;
    // The detector's state is of a fixed size, but not small: static, off
    // the DOS stack of a few KiB.
    static DetectorState state;
    detector_start(state, length);
    for (bool first = true;; first = false) {
        if (!first && std::fsetpos(stream, &start) != 0)
            return false;
        for (unsigned long long left = length; left > 0;) {
            const std::size_t want =
                left < piece_size ? static_cast<std::size_t>(left) : piece_size;
            // Short only when a read failed or the file was cut short under
            // the probe: either way this file's bytes are not all known.
            if (std::fread(piece, 1, want, stream) != want)
                return false;
            detector_feed(state, piece, want);
            left -= want;
        }
        if (!detector_end_pass(state))
            break;
    }
    verdict = detector_verdict(state);
    return true;
}

int probe_main(int argc, char* argv[])
{
    // Options first, wherever they stand, up to "--"; "-" alone is a name.
    int files = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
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
            usage(stderr);
            return PROBE_USAGE;
        }
    }
    if (files == 0) {
        usage(stderr);
        return PROBE_USAGE;
    }
    const NameCharset charset = prepare_console();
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
        const int answer = probe_file(arg, charset);
        if (answer > status)
            status = answer;
    }
    return status;
}
