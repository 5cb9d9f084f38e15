// What differs about the console between systems: what it takes a name's
// bytes above 127 for, and, for the probe's progress, whether the error
// stream is one, how to write there and a clock.
#pragma once

enum class NameCharset {
    utf8,      // UTF-8: U+0080 to U+009F and bytes that are no UTF-8 are controls or garbage
    eight_bit, // any other character set: bytes 0x80 to 0x9F are C1 controls
    code_page, // a DOS code page: every byte above 127 is a character
};

// Whether the argument is how the system's users ask a program for help:
// /? on Windows and DOS, where no file can have that name; on Linux it is
// a name like any other. zurpa shows its usage for it, the probe its help.
bool is_help_request(const char* arg);

// Readies standard output for the name and tells how it takes it.
NameCharset prepare_console();

// Whether the error stream is a terminal (a console), where a line that
// rewrites itself can be shown; false for a file, a pipe or NUL.
bool error_is_terminal();

// Writes the text to the error stream as it is, with no line end; a
// failure loses only the progress shown.
void write_error(const char* text);

// Milliseconds since some moment that stays put while the program runs, or
// that passes midnight once at most (DOS's clock of the day).
unsigned long clock_ms();
