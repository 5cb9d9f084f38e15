#include "converter/driver.h"

#include <cstdint>

#include "converter/sample_block.h"
#include "converter/sample_file.h"
#include "shared/console.h"
#include "shared/display_name.h"
#include "shared/interrupts.h"
#include "shared/min_max.h"

namespace {

// Every message is one formatted-output request, shown at once so that a
// terminal announces each phase before it starts.
void say(std::FILE* console, const char* text)
{
    std::fprintf(console, "%s", text);
    std::fflush(console);
}

// A converted file carries no mark, so a failure says exactly how many
// bytes from the start of the file are now in unsigned form.
int fail(std::FILE* console, const char* what, unsigned long long converted)
{
    std::fprintf(console, "%s error! %llu bytes converted.\n", what, converted);
    std::fflush(console);
    return STATUS_IO_ERROR;
}

// The same line when the disk failed under the run's own repair: the
// first N bytes are converted, but past them the bytes may be in either
// form or lost, and the line alone would call them old.
int fail_disk(std::FILE* console, const char* what, unsigned long long converted)
{
    static_cast<void>(fail(console, what, converted));
    say(console, "The disk failed: restore the file from its copy.\n");
    return STATUS_DISK_FAILED;
}

// How a window's confirmation ended.
enum class Confirmed {
    yes,        // the window is converted on the disk
    put_back,   // it failed, and the window is back in its old form, confirmed
    disk_failed // it failed, and so did the put-back or its confirmation
};

// At most this many blocks (64 MiB) are written back between two
// confirmations by the system: the fewer confirmations, the closer a run
// comes to the time of the same copy made durable once at its end, and the
// more there is to put back when one fails.
constexpr std::uint16_t WINDOW_BLOCKS = 1024;

// The blocks written back since the last confirmation. Only what a
// confirmation covered counts as converted.
struct Window {
    std::fpos_t start{};              // where its first block begins
    unsigned long long confirmed = 0; // bytes from the file's start confirmed converted
    unsigned long long written = 0;   // bytes from the file's start written converted
    std::uint16_t blocks = 0;
};

// Reads the window's blocks back, flips each to its old form and writes it
// over itself. What the run wrote is read back from the system's cache,
// which keeps the pages whose write-back failed; a disk that gives back
// other bytes has failed, and the count of the failure line stays the
// confirmed one all the same.
bool put_back(Sample& sample, const Window& window)
{
    std::FILE* stream = sample.stream;
    // A read or write that failed before has left the stream's error
    // indicator set, and the reads below would take it for their own.
    std::clearerr(stream);
    std::fpos_t at = window.start;
    if (std::fsetpos(stream, &at) != 0)
        return false;
    for (unsigned long long left = window.written - window.confirmed; left != 0;) {
        const auto part = static_cast<std::uint16_t>(min_of<unsigned long long>(left, BLOCK_LIMIT));
        if (read_block(stream) < part || std::ferror(stream))
            return false;
        flip_sample_block(part);
        if (write_block(sample, at, part) != part || std::fgetpos(stream, &at) != 0 ||
            std::fflush(stream) != 0)
            return false;
        left -= part;
    }
    return true;
}

// Has the system confirm the window. When it cannot (and which pages
// failed, it does not say), the window goes back in its old form and that
// is confirmed in turn; the count stays window.confirmed either way, but
// only once that confirmation succeeds are the bytes after it old. When it
// fails too, the disk has failed: past window.confirmed the bytes may be
// old, converted or unreadable.
Confirmed confirm_window(Sample& sample, Window& window)
{
    if (confirm_sample(sample.stream)) {
        window.confirmed = window.written;
        return Confirmed::yes;
    }
    if (put_back(sample, window) && confirm_sample(sample.stream))
        return Confirmed::put_back;
    return Confirmed::disk_failed;
}

// The failure line once the window's confirmation ended as confirmed
// says, counting no more than known; with the disk's line after it when a
// put-back failed, the window's here or (on DOS) a block's own.
int fail_after(std::FILE* console, const char* what, const Sample& sample, Confirmed confirmed,
               const Window& window, unsigned long long known)
{
    const unsigned long long converted = min_of(known, window.confirmed);
    if (confirmed == Confirmed::disk_failed || block_put_back_failed(sample.stream))
        return fail_disk(console, what, converted);
    return fail(console, what, converted);
}

// Ends a run that failed once what was written is confirmed or put back.
// The line counts no more than known, the bytes the file is known to hold
// converted.
int fail_confirmed(std::FILE* console, const char* what, Sample& sample, Window& window,
                   unsigned long long known)
{
    const Confirmed confirmed = confirm_window(sample, window);
    return fail_after(console, what, sample, confirmed, window, known);
}

// What after_block and next_block give when the run goes on with the next
// block: no exit status.
constexpr int NEXT_BLOCK = -1;

// A file that another program may have cut and the run's own write grown
// back: no N can make "the first N converted, the rest old" true of it, so
// the line counts nothing and the status says what the disk's failure
// says: restore the file.
int fail_regrown(std::FILE* console)
{
    static_cast<void>(fail(console, "Write", 0));
    say(console, "Another program may have cut the file: restore it from its copy.\n");
    return STATUS_DISK_FAILED;
}

// Writes the first count bytes of the block back at start, no further than
// where the file ends now: another process may have cut the file short
// since the read, and the file never grows. The end is asked again after
// the write: a run stopped between the two (for longer than a lease lasts
// once another process asks for the file) may have written into a file
// cut meanwhile. Returns how many bytes went back.
std::uint16_t write_back(Sample& sample, const std::fpos_t& start, std::uint16_t count,
                         Window& window, Ends& ends)
{
    ends.before = sample_end(sample);
    const unsigned long long end = ends.before.at;
    const unsigned long long left = end > window.written ? end - window.written : 0;
    const auto room = static_cast<std::uint16_t>(min_of<unsigned long long>(left, count));
    const std::uint16_t written = write_block(sample, start, room);
    window.written += written;
    ends.after = sample_end(sample);
    return written;
}

// Whether the block of count bytes, written bytes of it back, ends the run.
// Returns the run's status then, or NEXT_BLOCK.
int after_block(Sample& sample, std::FILE* console, Window& window, std::uint16_t count,
                std::uint16_t written, const Ends& ends)
{
    const BlockVerdict verdict =
        judge_block({count, written, window.written, sample.length_at_open}, ends);
    switch (verdict.end) {
    case BlockEnd::next:
        return NEXT_BLOCK;
    case BlockEnd::read_short:
        return fail_confirmed(console, "Read", sample, window, verdict.known);
    case BlockEnd::write_short:
        return fail_confirmed(console, "Write", sample, window, verdict.known);
    case BlockEnd::regrown:
        return fail_regrown(console);
    case BlockEnd::last:
        break;
    }
    const Confirmed confirmed = confirm_window(sample, window);
    return confirmed == Confirmed::yes
               ? STATUS_OK
               : fail_after(console, "Write", sample, confirmed, window, window.confirmed);
}

// Sets start where the next block begins, and confirms the window once it
// holds WINDOW_BLOCKS blocks. Returns the run's status when either fails,
// or NEXT_BLOCK.
int next_block(Sample& sample, std::FILE* console, Window& window, std::fpos_t& start)
{
    // The next block starts where this one was written back to; the stream
    // still knows that position here, so asking costs no system call. An
    // update stream may not go from writing to reading without a flush or a
    // reposition in between; the flush also reports a failed write that the
    // stream was still holding.
    if (std::fgetpos(sample.stream, &start) != 0 || std::fflush(sample.stream) != 0)
        return fail_confirmed(console, "Write", sample, window, window.written);
    if (++window.blocks == WINDOW_BLOCKS) {
        const Confirmed confirmed = confirm_window(sample, window);
        if (confirmed != Confirmed::yes)
            return fail_after(console, "Write", sample, confirmed, window, window.confirmed);
        window.start = start;
        window.blocks = 0;
    }
    return NEXT_BLOCK;
}

// Read, flip and write back each block over the bytes it came from, until a
// read comes up short; a window of blocks at a time is confirmed. Only the
// first block's phases are announced.
int convert_blocks(Sample& sample, std::FILE* console, Window& window)
{
    if (std::fgetpos(sample.stream, &window.start) != 0)
        return fail(console, "Read", 0);
    std::fpos_t start = window.start;
    for (bool first = true;; first = false) {
        const std::uint16_t count = read_block(sample.stream);
        if (std::ferror(sample.stream)) {
            // Part of this block may have arrived; none of it goes back.
            return fail_confirmed(console, "Read", sample, window, window.written);
        }
        if (first)
            say(console, "Converting... ");
        flip_sample_block(count);
        if (first)
            say(console, "Writing... ");
        Ends ends;
        const std::uint16_t written = write_back(sample, start, count, window, ends);
        int status = after_block(sample, console, window, count, written, ends);
        if (status == NEXT_BLOCK)
            status = next_block(sample, console, window, start);
        if (status != NEXT_BLOCK)
            return status;
    }
}

} // namespace

BlockVerdict judge_block(const BlockCounts& counts, const Ends& ends)
{
    const unsigned long long total = counts.written_total;
    if (ends.before.regrown || ends.after.regrown)
        return {BlockEnd::regrown, 0};
    // A file longer just before the write than it is after, and ending just
    // where the write did, may have been cut anywhere before the write's
    // end and grown back by it, zeros between. (The write never goes past
    // the end asked before it, so a file cut before that question ends
    // there both times.)
    if (ends.after.cut && ends.after.at == total && ends.before.at != ends.after.at)
        return {BlockEnd::regrown, 0};
    if (counts.written != counts.count)
        return {BlockEnd::write_short, min_of(min_of(ends.before.at, ends.after.at), total)};
    // A cut below the write's end is where the file ends; one past it
    // leaves all that was written.
    if (ends.after.cut)
        return {BlockEnd::write_short, min_of(ends.after.at, total)};
    if (counts.count == BLOCK_LIMIT)
        return {BlockEnd::next, total};
    // A read that came up short before the end known (at the open, or asked
    // just before the write) met a file cut where the run could not see it,
    // or a failed read: either way the file is not known to be converted to
    // its end.
    if ((ends.before.at != LENGTH_UNKNOWN && total < ends.before.at) ||
        (counts.length_at_open != LENGTH_UNKNOWN && total < counts.length_at_open))
        return {BlockEnd::read_short, total};
    return {BlockEnd::last, total};
}

int convert_sample(Sample& sample, const char* display_name, std::FILE* console)
{
    // Unbuffered, each block moves straight between the file and
    // the block: one read and one write a block, nothing copied through
    // a stream buffer. Should the request fail, buffered I/O is still correct.
    static_cast<void>(std::setvbuf(sample.stream, nullptr, _IONBF, 0));

    std::fprintf(console, "%-13s Reading... ", display_name);
    std::fflush(console);
    Window window;
    const int status = convert_blocks(sample, console, window);
    if (std::fclose(sample.stream) != 0 && status == STATUS_OK)
        return fail(console, "Write", window.confirmed);
    // The name now leads to another file (an editor's save renamed over
    // it): what it holds, none of it converted, is as that program left it.
    // A rename between this question and the line stays unseen.
    if (status == STATUS_OK && !sample_still_named(sample)) {
        static_cast<void>(fail(console, "Write", 0));
        say(console, "Another program replaced the file during the run.\n");
        return STATUS_IO_ERROR;
    }
    if (status == STATUS_OK)
        say(console, "Done!");
    return status;
}

int zurpa_main(int argc, char* argv[])
{
    // Any one argument is a file's name, but for the system's own way of
    // asking for help where no file can be named so.
    if (argc != 2 || is_help_request(argv[1])) {
        std::printf("ZURPA V1.0 - Convert Amiga sample to PC sample\n"
                    "usage: ZURPA <filename>\n");
        return STATUS_OK;
    }
    // From the open to the close nothing may stop the run part-way: the
    // open holds the interrupts first, and they are released here.
    // Every cause of failure (missing, read-only, a directory, a device, an
    // empty name, a file in use) gets the one message.
    Sample sample;
    const SampleOpen opened = open_sample(argv[1], sample);
    if (opened != SampleOpen::opened) {
        // With standard output on the sample, any byte written would land
        // in it: the status alone tells.
        if (opened == SampleOpen::refused) {
            std::printf("File not found!\n");
            std::fflush(stdout);
        }
        release_interrupts();
        return STATUS_NOT_FOUND;
    }
    make_name_in_capitals(argv[1], prepare_console());
    const int status = convert_sample(sample, argv[1], stdout);
    release_interrupts();
    return status;
}
