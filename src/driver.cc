#include "driver.h"

#include <cstdint>

#include "sample_block.h"

namespace {

// Every message is one formatted-output request, shown at once so that a
// terminal announces each phase before it starts.
void say(std::FILE* console, const char* text)
{
    std::fprintf(console, "%s", text);
    std::fflush(console);
}

// ASCII letters only, whatever the locale: the name is for display.
void upper_case(char* text)
{
    for (; *text != '\0'; ++text) {
        const auto byte = static_cast<unsigned char>(*text);
        if (byte >= 0x61 && byte <= 0x7A)
            *text = static_cast<char>(byte - 0x20);
    }
}

// Read, flip and write back each block over the bytes it came from, until a
// read comes up short. Only the first block's phases are announced.
int convert_blocks(std::FILE* stream, std::FILE* console)
{
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0) {
        say(console, "Read error!\n");
        return STATUS_IO_ERROR;
    }
    for (bool first = true;; first = false) {
        const std::uint16_t count = read_block(stream);
        if (std::ferror(stream)) {
            // Part of this block may have arrived; none of it goes back.
            say(console, "Read error!\n");
            return STATUS_IO_ERROR;
        }
        if (first)
            say(console, "Converting... ");
        flip_block(count);
        if (first)
            say(console, "Writing... ");
        if (!write_block(stream, start, count)) {
            say(console, "Write error!\n");
            return STATUS_IO_ERROR;
        }
        if (count < BLOCK_LIMIT)
            return STATUS_OK;
        // The next block starts where this one was written back to; the
        // stream still knows that position here, so asking costs no system
        // call. An update stream may not go from writing to reading without
        // a flush or a reposition in between; the flush also reports a
        // failed write that the stream was still holding.
        if (std::fgetpos(stream, &start) != 0 || std::fflush(stream) != 0) {
            say(console, "Write error!\n");
            return STATUS_IO_ERROR;
        }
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
    const int status = convert_blocks(stream, console);
    if (std::fclose(stream) != 0 && status == STATUS_OK) {
        say(console, "Write error!\n");
        return STATUS_IO_ERROR;
    }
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
    // Update mode never creates or truncates; every cause of failure
    // (missing, read-only, a directory, an empty name) gets the one message.
    std::FILE* stream = std::fopen(argv[1], "r+b");
    if (stream == nullptr) {
        std::printf("File not found!\n");
        return STATUS_NOT_FOUND;
    }
    upper_case(argv[1]);
    return convert_stream(stream, argv[1], stdout);
}
