// What the console takes a name's bytes above 127 for: the one thing about
// the console that differs between systems.
#pragma once

enum class NameCharset {
    utf8,      // UTF-8: U+0080 to U+009F and bytes that are no UTF-8 are controls or garbage
    eight_bit, // any other character set: bytes 0x80 to 0x9F are C1 controls
    code_page, // a DOS code page: every byte above 127 is a character
};

// Readies standard output for the name and tells how it takes it.
NameCharset prepare_console();
