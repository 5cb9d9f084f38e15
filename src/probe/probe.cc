#include "probe/probe.h"

#include <cstdio>
#include <cstring>

#include "formats/sample_header.h"
#include "probe/answer_text.h"
#include "probe/probe_file.h"
#include "probe/probe_progress.h"
#include "probe/probe_status.h"
#include "probe/probe_stream.h"
#include "shared/console.h"
#include "shared/display_name.h"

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
    char answer[ANSWER_TEXT_SIZE];
    int status = 0;
    if (!read)
        status = unreadable_text(answer, sizeof answer);
    else if (found.format != nullptr)
        status = header_text(found, answer, sizeof answer);
    else
        status = verdict_text(verdict, answer, sizeof answer);
    std::printf("%s: %s\n", name, answer);
    // The status is the answer, whether or not the line could be shown:
    // scripts go by the status.
    static_cast<void>(std::fflush(stdout));
    return status;
}

} // namespace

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
