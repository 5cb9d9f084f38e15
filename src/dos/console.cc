#include "shared/console.h"

#include <cstdio>

#include "dos.h"

bool is_help_request(const char* arg)
{
    return arg[0] == '/' && arg[1] == '?' && arg[2] == '\0';
}

NameCharset prepare_console()
{
    // The console shows the code page's letters and signs for every byte
    // above 127.
    return NameCharset::code_page;
}

bool error_is_terminal()
{
    // The device query on handle 2: the console's output device, not a
    // file, NUL or a printer.
    DosCall query;
    query.ax = 0x4400;
    query.bx = 2;
    query = dos(query);
    constexpr uint16_t IS_DEVICE = 0x80;
    constexpr uint16_t IS_CONSOLE_OUTPUT = 0x02;
    return !query.failed && (query.dx & IS_DEVICE) != 0 && (query.dx & IS_CONSOLE_OUTPUT) != 0;
}

void write_error(const char* text)
{
    static_cast<void>(std::fprintf(stderr, "%s", text));
}

unsigned long clock_ms()
{
    // The time of day (function 2Ch), in hundredths: the BIOS tick count
    // would need function 1Ah, whose read clears the midnight flag that
    // DOS keeps the date by.
    DosCall time;
    time.ax = 0x2C00;
    time = dos(time);
    const unsigned long hours = time.cx >> 8U;
    const unsigned long minutes = time.cx & 0xFFU;
    const unsigned long seconds = time.dx >> 8U;
    const unsigned long hundredths = time.dx & 0xFFU;
    return ((hours * 60 + minutes) * 60 + seconds) * 1000 + hundredths * 10;
}
