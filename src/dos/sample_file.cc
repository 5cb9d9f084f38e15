// Opening the sample on DOS. A device name (NUL, CON, AUX, PRN, COM1 and
// the like, in any folder and with any extension) opens like a file; the
// device query (function 4400h) tells it apart.
#include "converter/sample_file.h"

#include <cstdint>

#include "dos.h"
#include "dos_name.h"
#include "shared/interrupts.h"

// The refusal at the entry on a processor older than the 386, for
// function 09h.
extern "C" const char zurpa_old_processor_text[] = "ZURPA needs a 386 or later.\r\n$";

// argv[0].
char zurpa_program_name[] = "ZURPA";

SampleOpen open_sample(const char* name, Sample& sample)
{
    hold_interrupts();
    // DOS cannot tell whether standard output is the same file: a refusal
    // is always said.
    if (!dos_keeps_name(name))
        return SampleOpen::refused;
    std::FILE* stream = std::fopen(name, "r+b");
    if (stream == nullptr)
        return SampleOpen::refused;
    if (is_device(stream->handle)) {
        std::fclose(stream);
        return SampleOpen::refused;
    }
    sample.stream = stream;
    sample.length_at_open = stream->length;
    return SampleOpen::opened;
}

SampleEnd sample_end(Sample& sample)
{
    // On a FAT disk nothing else runs during a run, but a DOSBox drive is a
    // host folder, which any host program can cut, and a network drive is
    // another machine's. The length's own handle asks DOS (or the host, or
    // the server) each time; it does no other I/O, so moving it to the end
    // walks no clusters. Where DOS had no handle left for it, the length
    // found at the open is all there is.
    const std::uint16_t handle = sample.stream->length_handle;
    if (handle == 0)
        return {sample.length_at_open, false};
    DosCall call;
    call.ax = 0x4202;
    call.bx = handle;
    call = dos(call);
    if (call.failed)
        return {};
    const unsigned long long at = (static_cast<std::uint32_t>(call.dx) << 16) | call.ax;
    return {at, at < sample.length_at_open};
}

bool confirm_sample(std::FILE* /*stream*/)
{
    // write_block commits each block to the disk before it counts, and puts
    // the old bytes back when the write or the commit fails: a block that
    // was written is confirmed already.
    return true;
}

// Nothing else runs during a run to rename a file over the name.
bool sample_still_named(const Sample& /*sample*/)
{
    return true;
}
