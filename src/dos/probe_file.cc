// Opening a file for the probe on DOS: for reading alone, so a file with
// the read-only attribute opens too. A device name opens like a file; the
// device query (function 4400h) tells it apart, as for zurpa.
#include "probe/probe_file.h"

#include "dos.h"
#include "dos_name.h"

const char PROBE_NAME[] = "ZPROBE";

// The refusal at the entry on a processor older than the 386, for
// function 09h.
extern "C" const char zurpa_old_processor_text[] = "ZPROBE needs a 386 or later.\r\n$";

// argv[0].
char zurpa_program_name[] = "ZPROBE";

std::FILE* open_probe(const char* name, unsigned long long& length)
{
    if (!dos_keeps_name(name))
        return nullptr;
    std::FILE* stream = std::fopen(name, "rb");
    if (stream == nullptr)
        return nullptr;
    if (is_device(stream->handle)) {
        std::fclose(stream);
        return nullptr;
    }
    length = stream->length;
    return stream;
}

bool seek_probe(std::FILE* stream, unsigned long long offset)
{
    // A position is the offset itself; no file here reaches 4 GiB.
    const std::fpos_t position = static_cast<std::fpos_t>(offset);
    return std::fsetpos(stream, &position) == 0;
}

ProbePiece probe_piece()
{
    // Code, data and stack share one 64 KiB segment; the reads go to DS.
    static unsigned char piece[16384];
    // Room for the counts of files up to 47 KiB (14 bytes per 512-byte
    // sector and per block end), in what the segment can spare beside the
    // detector's state; a longer file that needs a second pass is read
    // twice.
    static CandidateCounts counts[96];
    return {piece, sizeof piece, counts, sizeof counts / sizeof counts[0]};
}
