// How the console takes a name's bytes above 127, from the locale the
// caller set, in-process: a locale this machine has is asked, a missing one
// (a static build in a bare root) is read by its name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "shared/console.h"
#include "test_support.h"

namespace {

struct LocaleCase {
    const char* label;
    const char* locale; // LC_ALL for the call
    NameCharset charset;
};

class ConsoleCharset : public testing::TestWithParam<LocaleCase> {};

TEST_P(ConsoleCharset, IsTheLocales)
{
    const char* before = std::getenv("LC_ALL");
    const std::string saved = before != nullptr ? before : "";
    ASSERT_EQ(setenv("LC_ALL", GetParam().locale, 1), 0);

    const NameCharset charset = prepare_console();

    if (before != nullptr)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(charset, GetParam().charset);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ConsoleCharset,
    testing::Values(LocaleCase{"utf8", "C.UTF-8", NameCharset::utf8},
                    LocaleCase{"c", "C", NameCharset::eight_bit},
                    LocaleCase{"posix", "POSIX", NameCharset::eight_bit},
                    LocaleCase{"missing_utf8", "xx_YY.UTF-8", NameCharset::utf8},
                    LocaleCase{"missing_utf8_other_spelling", "xx_YY.utf8@euro", NameCharset::utf8},
                    LocaleCase{"missing_latin1", "xx_YY.ISO-8859-1", NameCharset::eight_bit}),
    case_label);

} // namespace
