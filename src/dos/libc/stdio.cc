// The stream calls, on DOS's handle functions (3Dh open, 3Eh close, 3Fh
// read, 40h write, 42h seek). zurpa's sample bytes move in the DOS block
// operations, the probe's through fread.
#include <cstdio>
#include <stdarg.h>

#include "dos.h"
#include "shared/min_max.h"

FILE zurpa_dos_stdout = {1, 1, true, false, true, 0};
FILE zurpa_dos_stderr = {2, 2, true, false, true, 0};

namespace {

// The tool opens one file at a time.
FILE sample_stream = {0, 0, false, false, false, 0};

// One formatted message, built whole before it is written.
struct Text {
    char bytes[512];
    size_t size = 0;
    bool translate = false;

    void put(char byte)
    {
        if (translate && byte == '\n')
            put_raw('\r');
        put_raw(byte);
    }
    void put_raw(char byte)
    {
        // A message longer than the buffer is cut, never overrun.
        if (size < sizeof bytes)
            bytes[size++] = byte;
    }
};

void put_decimal(Text& text, unsigned long long value)
{
    // Digits by long division in 16-bit pieces, so that no 64-bit division
    // (a helper call that the runtime does not have) is needed.
    uint16_t limbs[4] = {static_cast<uint16_t>(value >> 48), static_cast<uint16_t>(value >> 32),
                         static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value)};
    char digits[20];
    int count = 0;
    do {
        uint32_t remainder = 0;
        bool zero = true;
        for (uint16_t& limb : limbs) {
            const uint32_t part = (remainder << 16) | limb;
            limb = static_cast<uint16_t>(part / 10);
            remainder = part % 10;
            zero = zero && limb == 0;
        }
        digits[count++] = static_cast<char>('0' + remainder);
        if (zero)
            break;
    } while (true);
    while (count > 0)
        text.put(digits[--count]);
}

void format(Text& text, const char* pattern, va_list args)
{
    while (*pattern != '\0') {
        if (*pattern != '%') {
            text.put(*pattern++);
            continue;
        }
        ++pattern;
        const bool left = *pattern == '-';
        if (left)
            ++pattern;
        size_t width = 0;
        while (*pattern >= '0' && *pattern <= '9')
            width = width * 10 + static_cast<size_t>(*pattern++ - '0');
        if (*pattern == 's') {
            const char* string = va_arg(args, const char*);
            size_t length = 0;
            while (string[length] != '\0')
                ++length;
            for (size_t pad = length; !left && pad < width; ++pad)
                text.put(' ');
            for (size_t i = 0; i < length; ++i)
                text.put(string[i]);
            for (size_t pad = length; left && pad < width; ++pad)
                text.put(' ');
            ++pattern;
        } else if (pattern[0] == 'l' && pattern[1] == 'l' && pattern[2] == 'u') {
            put_decimal(text, va_arg(args, unsigned long long));
            pattern += 3;
        } else if (*pattern == '%') {
            text.put('%');
            ++pattern;
        } else {
            return; // not a format this runtime knows
        }
    }
}

int write_text(FILE* stream, const char* pattern, va_list args)
{
    Text text;
    text.translate = stream->text;
    format(text, pattern, args);
    if (text.size == 0)
        return 0;
    DosCall call;
    call.ax = 0x4000;
    call.bx = stream->write_handle;
    call.cx = static_cast<uint16_t>(text.size);
    call.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(text.bytes));
    call = dos(call);
    if (call.failed || call.ax != text.size) {
        stream->error = true;
        return -1;
    }
    return static_cast<int>(text.size);
}

} // namespace

namespace {

// Function 42h on a handle: moves to offset from the start of the file
// (origin 0), the current position (1) or the end (2), and tells where
// that is.
bool seek(FILE* stream, uint16_t handle, uint8_t origin, uint32_t offset, fpos_t& position)
{
    DosCall call;
    call.ax = static_cast<uint16_t>(0x4200 | origin);
    call.bx = handle;
    call.cx = static_cast<uint16_t>(offset >> 16);
    call.dx = static_cast<uint16_t>(offset);
    call = dos(call);
    if (call.failed) {
        stream->error = true;
        return false;
    }
    position = (static_cast<uint32_t>(call.dx) << 16) | call.ax;
    return true;
}

// Function 3Dh, for reading and writing (access 2) or reading alone (0); 0
// when refused.
uint16_t open_handle(const char* name, uint8_t access)
{
    DosCall call;
    call.ax = static_cast<uint16_t>(0x3D00 | access);
    call.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
    call = dos(call);
    return call.failed ? 0 : call.ax;
}

bool close_handle(uint16_t handle)
{
    DosCall call;
    call.ax = 0x3E00;
    call.bx = handle;
    return !dos(call).failed;
}

} // namespace

FILE* fopen(const char* name, const char* mode)
{
    if (sample_stream.open || mode[0] != 'r')
        return nullptr;
    const bool update = mode[1] == '+';
    const uint16_t reader = open_handle(name, update ? 2 : 0);
    if (reader == 0)
        return nullptr;
    const uint16_t writer = update ? open_handle(name, 2) : reader;
    if (writer == 0) {
        close_handle(reader);
        return nullptr;
    }
    sample_stream = {reader, writer, false, false, true, 0};
    sample_stream.length_handle = update ? open_handle(name, 0) : 0;
    // The length, for the open sample: the end's offset, then back to the
    // start, before either handle has read or written.
    fpos_t origin = 0;
    if (!seek(&sample_stream, reader, 2, 0, sample_stream.length) ||
        !seek(&sample_stream, reader, 0, 0, origin)) {
        fclose(&sample_stream);
        return nullptr;
    }
    return &sample_stream;
}

int fclose(FILE* stream)
{
    stream->open = false;
    // The writer first: its close writes out what DOS still holds of it.
    const bool written = close_handle(stream->write_handle);
    const bool read = stream->handle == stream->write_handle || close_handle(stream->handle);
    // It only ever told the length: a failed close loses nothing.
    if (stream->length_handle != 0)
        static_cast<void>(close_handle(stream->length_handle));
    return written && read ? 0 : EOF;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    // The buffer lies in the program's one segment, so no request is near
    // 64 KiB; DOS may still deliver less than asked before the end.
    const size_t wanted = size * count;
    size_t got = 0;
    while (got < wanted) {
        const size_t left = wanted - got;
        DosCall call;
        call.ax = 0x3F00;
        call.bx = stream->handle;
        call.cx = static_cast<uint16_t>(min_of<size_t>(left, 0xFFF0U));
        call.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(buffer) + got);
        call = dos(call);
        if (call.failed) {
            stream->error = true;
            break;
        }
        if (call.ax == 0)
            break;
        got += call.ax;
    }
    return size == 0 ? 0 : got / size;
}

int fflush(FILE* /*stream*/)
{
    return 0; // nothing is held back: every call went to DOS already
}

int ferror(FILE* stream)
{
    return stream->error ? 1 : 0;
}

void clearerr(FILE* stream)
{
    stream->error = false;
}

int fgetpos(FILE* stream, fpos_t* position)
{
    return seek(stream, stream->handle, 1, 0, *position) ? 0 : -1;
}

int fsetpos(FILE* stream, const fpos_t* position)
{
    fpos_t reached = 0;
    return seek(stream, stream->write_handle, 0, *position, reached) ? 0 : -1;
}

int setvbuf(FILE* /*stream*/, char* /*buffer*/, int /*mode*/, size_t /*size*/)
{
    return 0; // unbuffered whatever is asked
}

int fprintf(FILE* stream, const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    const int written = write_text(stream, pattern, args);
    va_end(args);
    return written;
}

int printf(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    const int written = write_text(stdout, pattern, args);
    va_end(args);
    return written;
}

int snprintf(char* out, size_t size, const char* pattern, ...)
{
    Text text;
    va_list args;
    va_start(args, pattern);
    format(text, pattern, args);
    va_end(args);
    if (size == 0)
        return static_cast<int>(text.size);
    const size_t kept = min_of(text.size, size - 1);
    for (size_t i = 0; i < kept; ++i)
        out[i] = text.bytes[i];
    out[kept] = '\0';
    return static_cast<int>(text.size);
}
