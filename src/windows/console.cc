#include <windows.h>

#include <cstdlib>

#include "console.h"

namespace {

UINT code_page_before = 0;

void restore_code_page()
{
    static_cast<void>(SetConsoleOutputCP(code_page_before));
}

} // namespace

NameCharset prepare_console()
{
    // The manifest makes UTF-8 the process's code page, so the argument
    // arrives in UTF-8; a console shows it right only with UTF-8 as its
    // output code page too. The console is the caller's: its code page is
    // put back when the process ends.
    code_page_before = GetConsoleOutputCP();
    if (code_page_before != 0 && code_page_before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0)
        static_cast<void>(std::atexit(restore_code_page));
    return NameCharset::utf8;
}
