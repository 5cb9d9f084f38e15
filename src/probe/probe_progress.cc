#include "probe/probe_progress.h"

#include "shared/display_name.h"

namespace {

// The progress shown on the error stream: the text, rewritten in place
// over what was there, padded to cover the longer text before it.
void show_progress(ProbeProgress& progress, const char* text)
{
    char line[PROGRESS_NAME + 40];
    std::size_t size = 0;
    line[size++] = '\r';
    std::size_t width = 0;
    while (text[width] != '\0' && size < sizeof line - 1)
        line[size++] = text[width++];
    for (std::size_t i = width; i < progress.width && size < sizeof line - 1; ++i)
        line[size++] = ' ';
    line[size] = '\0';
    progress.write(line);
    progress.width = width;
}

// Appends the decimal digits of value to text at size.
void put_number(char* text, std::size_t& size, unsigned value)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text[size++] = digits[--count];
}

} // namespace

void progress_name(ProbeProgress& progress, const char* name, NameCharset charset)
{
    std::size_t size = 0;
    while (name[size] != '\0' && size < PROGRESS_NAME) {
        progress.name[size] = name[size];
        ++size;
    }
    // A character cut in two shows as '?', as any byte that is no UTF-8.
    progress.name[size] = '\0';
    make_name_as_given(progress.name, charset);
    if (name[size] == '\0')
        return;
    size = 0;
    while (progress.name[size] != '\0')
        ++size;
    for (const char* dots = "..."; *dots != '\0'; ++dots)
        progress.name[size++] = *dots;
    progress.name[size] = '\0';
}

void progress_step(ProbeProgress& progress, std::size_t count)
{
    progress.done += count;
    if (progress.shown < 0) {
        // Shown only once a file has taken a second; a clock that went
        // back passed DOS's midnight or wrapped, and counts as long.
        const unsigned long now = progress.clock();
        if (now >= progress.start && now - progress.start < PROGRESS_AFTER_MS)
            return;
    }
    // The share in 32-bit arithmetic, as DOS has it: both terms cut to 24
    // bits first.
    unsigned long long done = progress.done;
    unsigned long long length = progress.length;
    while (length > 0xFFFFFFU) {
        done >>= 1U;
        length >>= 1U;
    }
    if (length == 0)
        return;
    const int percent = static_cast<int>(static_cast<unsigned long>(done) * 100UL /
                                         static_cast<unsigned long>(length));
    if (percent == progress.shown && progress.pass == progress.shown_pass)
        return;
    char text[PROGRESS_NAME + 32];
    std::size_t size = 0;
    for (const char* c = progress.name; *c != '\0'; ++c)
        text[size++] = *c;
    if (size > 0) {
        text[size++] = ':';
        text[size++] = ' ';
    }
    if (progress.pass > 0) {
        for (const char* word = "pass "; *word != '\0'; ++word)
            text[size++] = *word;
        put_number(text, size, progress.pass + 1);
        text[size++] = ',';
        text[size++] = ' ';
    }
    put_number(text, size, static_cast<unsigned>(percent));
    text[size++] = '%';
    text[size] = '\0';
    show_progress(progress, text);
    progress.shown = percent;
    progress.shown_pass = progress.pass;
}

void progress_pass(ProbeProgress& progress)
{
    ++progress.pass;
    progress.done = 0;
}

void progress_end(ProbeProgress& progress)
{
    if (progress.shown < 0)
        return;
    show_progress(progress, "");
    progress.write("\r");
    progress.shown = -1;
}
