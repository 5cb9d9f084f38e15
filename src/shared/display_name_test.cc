// The shown name, in-process: for each way the console takes bytes above
// 127, which characters pass and which show as '?', as zurpa shows them
// (capitals) and as the probe does (as given).
#include "shared/display_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The text with each {XXXX} spelled as that code point's UTF-8, so that no
// literal here holds a bidirectional control (which would make this file
// display other than it is).
std::string expand(const char* text)
{
    std::string bytes;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '{') {
            bytes += *p;
            continue;
        }
        char* end = nullptr;
        const unsigned long code = std::strtoul(p + 1, &end, 16);
        p = end; // at the '}'
        if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6U));
        } else {
            bytes += static_cast<char>(0xE0 | (code >> 12U));
            bytes += static_cast<char>(0x80 | ((code >> 6U) & 0x3FU));
        }
        bytes += static_cast<char>(0x80 | (code & 0x3FU));
    }
    return bytes;
}

struct NameCase {
    const char* label;
    const char* name; // expanded
    NameCharset charset;
    const char* shown; // by the probe, expanded; zurpa's is the same in capitals
};

std::string shown_by(std::string name, NameCharset charset, bool capitals)
{
    if (capitals)
        make_name_in_capitals(name.data(), charset);
    else
        make_name_as_given(name.data(), charset);
    // Cut where the rewritten name ends.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    return name;
}

std::string in_capitals(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

class ShownName : public testing::TestWithParam<NameCase> {};

TEST_P(ShownName, ControlsAsQuestionMarksTheRestAsItIs)
{
    const NameCase& c = GetParam();
    EXPECT_EQ(shown_by(expand(c.name), c.charset, false), expand(c.shown));
    EXPECT_EQ(shown_by(expand(c.name), c.charset, true), in_capitals(expand(c.shown)));
}

constexpr NameCharset UTF8 = NameCharset::utf8;
constexpr NameCharset EIGHT_BIT = NameCharset::eight_bit;
constexpr NameCharset CODE_PAGE = NameCharset::code_page;

INSTANTIATE_TEST_SUITE_P(
    Names, ShownName,
    testing::Values(
        NameCase{"ascii", "Kick 01.raw", UTF8, "Kick 01.raw"},
        NameCase{"c0_controls_and_del", "a\x01\x1b[2J\x7f\tb", UTF8, "a??[2J??b"},
        NameCase{"c1_controls", "a\xc2\x80\xc2\x9f\xc2\xa0", UTF8, "a??\xc2\xa0"},
        // The bidirectional controls and the separators, each one '?', and
        // the characters beside them, which pass.
        NameCase{"arabic_letter_mark", "a{061C}{061B}", UTF8, "a?{061B}"},
        NameCase{"left_and_right_marks", "{200D}{200E}{200F}{2010}", UTF8, "{200D}??{2010}"},
        NameCase{"separators", "{2027}{2028}{2029}", UTF8, "{2027}??"},
        NameCase{"embeddings_and_overrides", "{202A}{202B}{202C}{202D}{202E}{202F}", UTF8,
                 "?????{202F}"},
        NameCase{"isolates", "{2065}{2066}{2067}{2068}{2069}{206A}", UTF8, "{2065}????{206A}"},
        NameCase{"an_override_that_hides_an_extension", "invoice{202E}raw.exe", UTF8,
                 "invoice?raw.exe"},
        NameCase{"letters_and_emoji", "caf\xc3\xa9 \xf0\x9f\x8e\xb5", UTF8,
                 "caf\xc3\xa9 \xf0\x9f\x8e\xb5"},
        // Bytes that are no UTF-8: one '?' each.
        NameCase{"overlong", "\xc0\x80\xe0\x80\xae", UTF8, "?????"},
        NameCase{"surrogate", "\xed\xa0\x80", UTF8, "???"},
        NameCase{"past_u10ffff", "\xf4\x90\x80\x80", UTF8, "????"},
        NameCase{"cut_off", "a\xe2\x80", UTF8, "a??"},
        NameCase{"lone_continuation", "\x80z", UTF8, "?z"},
        // Other character sets: the C1 bytes are controls, the UTF-8 bytes of
        // a bidirectional control mean other characters there.
        NameCase{"eight_bit", "\x80\x9f\xa0{202E}", EIGHT_BIT, "??\xa0\xe2?\xae"},
        NameCase{"code_page", "\x80\x9f{202E}\x1b", CODE_PAGE, "\x80\x9f{202E}?"},
        // Names of files as a user might have them.
        NameCase{"control_bytes_in_a_file_name", "a\x1b]2;x\x07\x7f\tb.raw", UTF8,
                 "a?]2;x???b.raw"},
        NameCase{"escape_sequence", "\x1b[31mred.raw", UTF8, "?[31mred.raw"},
        NameCase{"utf8_letters_pass_whole",
                 "caf\xc3\xa9\xc3\x9b\xd0\xb4\xe3\x83\x89\xf0\x9f\x8e\xb5.raw", UTF8,
                 "caf\xc3\xa9\xc3\x9b\xd0\xb4\xe3\x83\x89\xf0\x9f\x8e\xb5.raw"},
        NameCase{"utf8_c1_controls",
                 "a\xc2\x9b"
                 "31m\xc2\x85.raw",
                 UTF8, "a?31m?.raw"},
        NameCase{"utf8_c1_after_a_letter", "caf\xc3\xa9\xc2\x9b.raw", UTF8, "caf\xc3\xa9?.raw"},
        NameCase{"not_utf8", "raw\x9b\xff\xc3(\xe0\x80\xaf\xed\xa0\x80.s8", UTF8,
                 "raw???"
                 "(??????.s8"},
        NameCase{"c1_bytes_in_eight_bit", "\xc3\x9b\x9b\xc3\xa9.raw", EIGHT_BIT,
                 "\xc3??\xc3\xa9.raw"},
        NameCase{"latin1_letters_in_eight_bit", "\x9b\xe9t\xe9.raw", EIGHT_BIT, "?\xe9t\xe9.raw"},
        NameCase{"utf8_c1_in_eight_bit", "caf\xc3\xa9\xc2\x9b.raw", EIGHT_BIT,
                 "caf\xc3\xa9\xc2?.raw"}),
    case_label);

} // namespace
