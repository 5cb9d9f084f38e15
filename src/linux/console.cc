#include <langinfo.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "shared/console.h"

namespace {

// The variable the C library takes the character set from: the first of
// these that is set and not empty.
const char* ctype_locale_name()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return nullptr;
}

bool same_letters(const char* a, const char* b, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    }
    return true;
}

// language_TERRITORY.CODESET@modifier: whether CODESET is UTF-8, in the
// spellings the C library takes for it.
bool names_utf8(const char* locale)
{
    const char* dot = std::strchr(locale, '.');
    if (dot == nullptr)
        return false;
    const char* codeset = dot + 1;
    const std::size_t length = std::strcspn(codeset, "@");
    return (length == 5 && same_letters(codeset, "utf-8", 5)) ||
           (length == 4 && same_letters(codeset, "utf8", 4));
}

} // namespace

bool is_help_request(const char* /*arg*/)
{
    return false; // "/?" names a file here, as any other name may
}

NameCharset prepare_console()
{
    // The terminal's character set is the locale's. Only for asking: the
    // tool's own text stays in the C locale.
    if (std::setlocale(LC_CTYPE, "") == nullptr) {
        // No such locale here (a static build in a bare root, another C
        // library's system): the name itself still says what the terminal
        // was set up for.
        const char* name = ctype_locale_name();
        return name != nullptr && names_utf8(name) ? NameCharset::utf8 : NameCharset::eight_bit;
    }
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    static_cast<void>(std::setlocale(LC_CTYPE, "C"));
    return utf8 ? NameCharset::utf8 : NameCharset::eight_bit;
}

bool error_is_terminal()
{
    return isatty(STDERR_FILENO) == 1;
}

void write_error(const char* text)
{
    static_cast<void>(std::fputs(text, stderr));
}

unsigned long clock_ms()
{
    struct timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0;
    return static_cast<unsigned long>(now.tv_sec) * 1000UL +
           static_cast<unsigned long>(now.tv_nsec / 1000000);
}
