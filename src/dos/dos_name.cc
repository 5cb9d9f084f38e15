#include "dos_name.h"

namespace {

bool is_separator(char c)
{
    return c == '\\' || c == '/';
}

// The part from part to its end (a separator or the path's end) fits 8.3;
// end is set where it ends.
bool part_fits(const char* part, const char*& end)
{
    unsigned name = 0;
    unsigned extension = 0;
    unsigned dots = 0;
    for (end = part; *end != '\0' && !is_separator(*end); ++end) {
        if (*end == '.')
            ++dots;
        else if (dots == 0)
            ++name;
        else
            ++extension;
    }
    if (name == 0 && extension == 0)
        return dots <= 2; // "", "." or ".."
    return dots <= 1 && name <= 8 && extension <= 3;
}

} // namespace

bool dos_keeps_name(const char* path)
{
    const char* part = path;
    if (part[0] != '\0' && part[1] == ':')
        part += 2;
    for (;;) {
        const char* end = part;
        if (!part_fits(part, end))
            return false;
        if (*end == '\0')
            return true;
        part = end + 1;
    }
}
