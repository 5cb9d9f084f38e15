#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "console.h"

NameCharset prepare_console()
{
    // The terminal's character set is the locale's. Only for asking: the
    // tool's own text stays in the C locale.
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return NameCharset::eight_bit;
    const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    static_cast<void>(std::setlocale(LC_CTYPE, "C"));
    return utf8 ? NameCharset::utf8 : NameCharset::eight_bit;
}
