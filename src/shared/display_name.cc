#include "shared/display_name.h"

namespace {

// The length of the UTF-8 character that starts at text, or 0 when the
// bytes there are no UTF-8 (overlong, a surrogate, past U+10FFFF, cut off);
// code is then its code point.
int utf8_length(const unsigned char* text, unsigned long& code)
{
    const unsigned char lead = text[0];
    int length = 0;
    code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0U) != 0x80U)
            return 0;
        code = (code << 6U) | (text[i] & 0x3FU);
    }
    constexpr unsigned long SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < SMALLEST[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// Characters that a terminal acts on rather than shows, beside the C0 and
// C1 controls: the bidirectional controls (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069), which make a name display in another order
// than it has, and the line and paragraph separators (U+2028, U+2029).
bool drives_the_terminal(unsigned long code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The two ways of showing a name: capitals or as given.
void rewrite_name(char* text, NameCharset charset, bool capitals)
{
    auto* in = reinterpret_cast<unsigned char*>(text);
    auto* out = in;
    while (*in != '\0') {
        const unsigned char byte = *in;
        if (byte < 0x80) {
            if (capitals && byte >= 0x61 && byte <= 0x7A)
                *out++ = static_cast<unsigned char>(byte - 0x20);
            else
                *out++ = byte < 0x20 || byte == 0x7F ? '?' : byte;
            ++in;
            continue;
        }
        if (charset == NameCharset::code_page) {
            *out++ = *in++;
            continue;
        }
        if (charset == NameCharset::eight_bit) {
            *out++ = byte <= 0x9F ? '?' : byte;
            ++in;
            continue;
        }
        unsigned long code = 0;
        const int length = utf8_length(in, code);
        if (length == 0 || drives_the_terminal(code)) {
            *out++ = '?';
            in += length == 0 ? 1 : length;
            continue;
        }
        for (int i = 0; i < length; ++i)
            *out++ = *in++;
    }
    *out = '\0';
}

} // namespace

void make_name_as_given(char* text, NameCharset charset)
{
    rewrite_name(text, charset, false);
}

void make_name_in_capitals(char* text, NameCharset charset)
{
    rewrite_name(text, charset, true);
}
