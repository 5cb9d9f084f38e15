#include "console.h"

NameCharset prepare_console()
{
    // The console shows the code page's letters and signs for every byte
    // above 127.
    return NameCharset::code_page;
}
