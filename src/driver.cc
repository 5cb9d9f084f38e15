#include "driver.h"

#include <cstdint>

#include "console.h"
#include "display_name.h"
#include "interrupts.h"
#include "sample_block.h"
#include "sample_file.h"

namespace {

// Every message is one formatted-output request, shown at once so that a
// terminal announces each phase before it starts.
void say(std::FILE* console, const char* text)
{
    std::fprintf(console, "%s", text);
    std::fflush(console);
}

// A converted file carries no mark, so a failure says exactly how many
// bytes from the start of the file are now in unsigned form.
int fail(std::FILE* console, const char* what, unsigned long long converted)
{
    std::fprintf(console, "%s error! %llu bytes converted.\n", what, converted);
    std::fflush(console);
    return STATUS_IO_ERROR;
}

// Read, flip and write back each block over the bytes it came from, until a
// read comes up short. Only the first block's phases are announced.
// converted counts the bytes that have reached the file in unsigned form.
int convert_blocks(std::FILE* stream, std::FILE* console, unsigned long long& converted)
{
    const unsigned long long length = sample_length(stream);
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0)
        return fail(console, "Read", converted);
    for (bool first = true;; first = false) {
        const std::uint16_t count = read_block(stream);
        if (std::ferror(stream)) {
            // Part of this block may have arrived; none of it goes back.
            return fail(console, "Read", converted);
        }
        if (first)
            say(console, "Converting... ");
        flip_block(count);
        if (first)
            say(console, "Writing... ");
        // Another process may have cut the file short since the read:
        // nothing goes back past its end now, so the file never grows.
        const unsigned long long end = sample_length(stream);
        const unsigned long long left = end > converted ? end - converted : 0;
        const std::uint16_t room = left < count ? static_cast<std::uint16_t>(left) : count;
        const std::uint16_t written = write_block(stream, start, room);
        converted += written;
        if (written != count)
            return fail(console, "Write", end < converted ? end : converted);
        if (count < BLOCK_LIMIT) {
            // Shorter now than at the open: the file was cut short under
            // the run, and may have lost converted bytes since.
            const unsigned long long end_now = sample_length(stream);
            if (end_now < length)
                return fail(console, "Write", end_now < converted ? end_now : converted);
            return STATUS_OK;
        }
        // The next block starts where this one was written back to; the
        // stream still knows that position here, so asking costs no system
        // call. An update stream may not go from writing to reading without
        // a flush or a reposition in between; the flush also reports a
        // failed write that the stream was still holding.
        if (std::fgetpos(stream, &start) != 0 || std::fflush(stream) != 0)
            return fail(console, "Write", converted);
    }
}

} // namespace

int convert_stream(std::FILE* stream, const char* display_name, std::FILE* console)
{
    // Unbuffered, each block moves straight between the file and
    // sample_block: one read and one write a block, nothing copied through
    // a stream buffer. Should the request fail, buffered I/O is still correct.
    static_cast<void>(std::setvbuf(stream, nullptr, _IONBF, 0));

    std::fprintf(console, "%-13s Reading... ", display_name);
    std::fflush(console);
    unsigned long long converted = 0;
    const int status = convert_blocks(stream, console, converted);
    if (std::fclose(stream) != 0 && status == STATUS_OK)
        return fail(console, "Write", converted);
    if (status == STATUS_OK)
        say(console, "Done!");
    return status;
}

int zurpa_main(int argc, char* argv[])
{
    if (argc != 2) {
        std::printf("ZURPA V1.0 - Convert Amiga sample to PC sample\n"
                    "usage: ZURPA <filename>\n");
        return STATUS_OK;
    }
    // From the open to the close nothing may stop the run part-way.
    hold_interrupts();
    // Every cause of failure (missing, read-only, a directory, a device, an
    // empty name, a file in use) gets the one message.
    bool console_is_sample = false;
    std::FILE* stream = open_sample(argv[1], console_is_sample);
    if (stream == nullptr) {
        // With standard output on the sample, any byte written would land
        // in it: the status alone tells.
        if (!console_is_sample) {
            std::printf("File not found!\n");
            std::fflush(stdout);
        }
        release_interrupts();
        return STATUS_NOT_FOUND;
    }
    make_display_name(argv[1], prepare_console());
    const int status = convert_stream(stream, argv[1], stdout);
    release_interrupts();
    return status;
}
