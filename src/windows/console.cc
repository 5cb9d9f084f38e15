#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "shared/console.h"

namespace {

UINT code_page_before = 0;

void restore_code_page()
{
    static_cast<void>(SetConsoleOutputCP(code_page_before));
}

} // namespace

bool is_help_request(const char* arg)
{
    return arg[0] == '/' && arg[1] == '?' && arg[2] == '\0';
}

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

bool error_is_terminal()
{
    // A console answers for its mode; a file, a pipe and NUL do not, where
    // _isatty would take NUL for a terminal too.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void write_error(const char* text)
{
    static_cast<void>(std::fputs(text, stderr));
}

unsigned long clock_ms()
{
    return static_cast<unsigned long>(GetTickCount64());
}
