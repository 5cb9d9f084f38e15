// CONVERT's DOS calls: memory, the environment, EXEC, the directory
// search, the answer file and Ctrl-C.
#include "child.h"

#include "dos.h"

extern "C" {
// The top of CONVERT's stack, from the link: the end of its memory, since
// it has no sample block.
extern char zurpa_stack_top[];
// SS:SP across EXEC, which on DOS 2.x keeps neither; CS holds the
// program's one segment, so the words are reached through CS.
uint16_t zurpa_exec_stack = 0;
volatile uint8_t zurpa_convert_break = 0;
void zurpa_convert_on_break();
}

asm(R"(
    .text
    .globl zurpa_convert_on_break
zurpa_convert_on_break:
    movb $1, %cs:zurpa_convert_break
    iretw
)");

size_t length_of(const char* text)
{
    size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

bool append(char* buffer, size_t size, const char* text)
{
    size_t at = length_of(buffer);
    while (*text != '\0' && at + 1 < size)
        buffer[at++] = *text++;
    buffer[at] = '\0';
    return *text == '\0';
}

namespace {

uint16_t far_word(uint16_t segment, uint16_t offset)
{
    return static_cast<uint16_t>(far_byte(segment, offset) |
                                 far_byte(segment, static_cast<uint16_t>(offset + 1)) << 8);
}

uint16_t near_offset(const void* at)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(at));
}

bool ends_folder(const char* text)
{
    const size_t length = length_of(text);
    return length > 0 && (text[length - 1] == '\\' || text[length - 1] == ':');
}

// The environment's strings end at an empty one; DOS 3.0 on puts a count
// (1) and the program's own path after it. Past 32 KiB nothing is an
// environment: the walk stops.
constexpr uint16_t MOST_ENVIRONMENT = 0x8000;

uint16_t environment_segment()
{
    return far_word(zurpa_dos_psp, 0x2C);
}

// Where the variable's value starts, or 0 when it is not set.
uint16_t find_variable(const char* name)
{
    const uint16_t segment = environment_segment();
    uint16_t at = 0;
    while (at < MOST_ENVIRONMENT && far_byte(segment, at) != 0) {
        uint16_t i = 0;
        while (name[i] != '\0' &&
               far_byte(segment, static_cast<uint16_t>(at + i)) == static_cast<uint8_t>(name[i]))
            ++i;
        if (name[i] == '\0' && far_byte(segment, static_cast<uint16_t>(at + i)) == '=')
            return static_cast<uint16_t>(at + i + 1);
        while (at < MOST_ENVIRONMENT && far_byte(segment, at) != 0)
            ++at;
        ++at;
    }
    return 0;
}

bool has_attributes(const char* name, uint16_t& attributes)
{
    DosCall call;
    call.ax = 0x4300;
    call.dx = near_offset(name);
    call = dos(call);
    attributes = call.cx;
    return !call.failed;
}

constexpr uint16_t FOLDER_ATTRIBUTE = 0x10;

bool is_file(const char* path)
{
    uint16_t attributes = 0;
    return has_attributes(path, attributes) && (attributes & FOLDER_ATTRIBUTE) == 0;
}

// The folder, with a '\' added unless it ends in one or in ':', then the
// name; false when it does not fit or is no file.
bool try_folder(const char* folder, const char* name, char (&path)[PATH_BYTES])
{
    path[0] = '\0';
    if (!append(path, sizeof path, folder))
        return false;
    if (path[0] != '\0' && !ends_folder(path) && !append(path, sizeof path, "\\"))
        return false;
    return append(path, sizeof path, name) && is_file(path);
}

// Each folder of PATH in turn, ';' between them.
bool try_path(const char* name, char (&path)[PATH_BYTES])
{
    const uint16_t segment = environment_segment();
    uint16_t at = find_variable("PATH");
    if (at == 0)
        return false;
    while (far_byte(segment, at) != 0) {
        char folder[PATH_BYTES] = {};
        size_t used = 0;
        for (uint8_t byte = far_byte(segment, at); byte != 0 && byte != ';';
             byte = far_byte(segment, ++at)) {
            if (used + 1 < sizeof folder)
                folder[used++] = static_cast<char>(byte);
        }
        if (used > 0 && try_folder(folder, name, path))
            return true;
        if (far_byte(segment, at) == ';')
            ++at;
    }
    return false;
}

// The DTA of the directory search: 21 bytes of DOS's own, the attribute,
// time, date and size (unaligned, and not used), then the name found.
struct FindArea {
    uint8_t before_name[30];
    char name[13];
    uint8_t rest[85];
};
static_assert(sizeof(FindArea) == 128);

FindArea find_area;

// The names a search found, one after the other, each ending in NUL: a
// folder's worth of 8.3 names, at least 1,260 of them.
char found_names[16 * 1024];

// The command tail of a child: its length, the text, CR.
uint8_t child_tail[128];
// Two empty file control blocks for the child's PSP.
uint8_t empty_fcb[40];

struct ExecBlock {
    uint16_t environment; // 0: a copy of CONVERT's
    uint16_t tail_offset;
    uint16_t tail_segment;
    uint16_t fcb1_offset;
    uint16_t fcb1_segment;
    uint16_t fcb2_offset;
    uint16_t fcb2_segment;
};

ExecBlock exec_block;

// Function 4B00h. On DOS 2.x only CS:IP survive it, so SS:SP go into CS's
// words before the call and come back from them after, DS and ES on the
// stack, and every other register is given up.
DosCall exec(const char* path)
{
    uint16_t ax = 0x4B00;
    uint16_t bx = near_offset(&exec_block);
    uint16_t dx = near_offset(path);
    uint16_t carry;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "movw %%sp, %%cs:zurpa_exec_stack\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bp\n\t"
                 "cli\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movw %%cs:zurpa_exec_stack, %%sp\n\t"
                 "sti\n\t"
                 "movzwl %%sp, %%esp\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp\n\t"
                 "cld\n\t"
                 "sbbw %w[carry], %w[carry]"
                 : "+a"(ax), "+b"(bx), "+d"(dx), [carry] "=c"(carry)
                 :
                 : "esi", "edi", "memory", "cc");
    DosCall call;
    call.ax = ax;
    call.failed = carry != 0;
    return call;
}

uint16_t duplicate(uint16_t handle)
{
    DosCall call;
    call.ax = 0x4500;
    call.bx = handle;
    call = dos(call);
    return call.failed ? 0 : call.ax;
}

bool force_duplicate(uint16_t from, uint16_t onto)
{
    DosCall call;
    call.ax = 0x4600;
    call.bx = from;
    call.cx = onto;
    return !dos(call).failed;
}

ChildRun run_loaded(const char* path, const char* tail)
{
    size_t length = length_of(tail);
    if (length > 126)
        length = 126;
    child_tail[0] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i)
        child_tail[1 + i] = static_cast<uint8_t>(tail[i]);
    child_tail[1 + length] = '\r';
    const uint16_t segment = program_segment();
    exec_block = {0,       near_offset(child_tail), segment, near_offset(empty_fcb),
                  segment, near_offset(empty_fcb),  segment};
    ChildRun run;
    const DosCall loaded = exec(path);
    if (loaded.failed) {
        run.error = loaded.ax;
        return run;
    }
    run.started = true;
    DosCall status;
    status.ax = 0x4D00;
    status = dos(status);
    run.status = static_cast<uint8_t>(status.ax);
    run.ending = static_cast<uint8_t>(status.ax >> 8);
    return run;
}

} // namespace

bool release_memory()
{
    // The block starts at the PSP; the program's segment, its stack's top
    // included, ends it.
    const uint16_t paragraphs =
        static_cast<uint16_t>(program_segment() - zurpa_dos_psp +
                              (reinterpret_cast<uintptr_t>(zurpa_stack_top) + 15) / 16);
    uint16_t ax = 0x4A00;
    uint16_t bx = paragraphs;
    uint16_t carry;
    asm volatile("pushw %%es\n\t"
                 "movw %w[psp], %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es\n\t"
                 "sbbw %w[carry], %w[carry]"
                 : "+a"(ax), "+b"(bx), [carry] "=c"(carry)
                 : [psp] "d"(zurpa_dos_psp)
                 : "memory", "cc");
    return carry == 0;
}

void own_folder(char (&folder)[PATH_BYTES])
{
    folder[0] = '\0';
    if (dos_version() < 0x0300)
        return;
    const uint16_t segment = environment_segment();
    uint16_t at = 0;
    while (at < MOST_ENVIRONMENT && far_byte(segment, at) != 0) {
        while (at < MOST_ENVIRONMENT && far_byte(segment, at) != 0)
            ++at;
        ++at;
    }
    if (at >= MOST_ENVIRONMENT || far_word(segment, static_cast<uint16_t>(at + 1)) == 0)
        return;
    at = static_cast<uint16_t>(at + 3);
    size_t used = 0;
    size_t folder_end = 0;
    for (uint8_t byte = far_byte(segment, at); byte != 0 && used + 1 < sizeof folder;
         byte = far_byte(segment, ++at)) {
        folder[used++] = static_cast<char>(byte);
        if (byte == '\\' || byte == ':')
            folder_end = used;
    }
    folder[folder_end] = '\0';
}

bool find_program(const char* name, const char* first_folder, char (&path)[PATH_BYTES])
{
    return (first_folder[0] != '\0' && try_folder(first_folder, name, path)) ||
           try_folder("", name, path) || try_path(name, path);
}

ChildRun run_child(const char* path, const char* tail, uint16_t output)
{
    if (output == 1)
        return run_loaded(path, tail);
    // Handle 1 points at the output for the child's run, and back after.
    const uint16_t saved = duplicate(1);
    if (saved == 0 || !force_duplicate(output, 1)) {
        if (saved != 0)
            close_handle(saved);
        ChildRun refused;
        refused.error = 4; // no handle left
        return refused;
    }
    const ChildRun run = run_loaded(path, tail);
    force_duplicate(saved, 1);
    close_handle(saved);
    return run;
}

const char* load_error_text(uint16_t error)
{
    switch (error) {
    case 2:
    case 3:
        return "not found";
    case 4:
        return "no file handle left";
    case 5:
        return "access denied";
    case 8:
        return "not enough free memory";
    case 11:
        return "not a program DOS can load";
    default:
        return "DOS refused to load it";
    }
}

bool is_folder(const char* name)
{
    if (ends_folder(name))
        return true;
    const size_t length = length_of(name);
    const char* last = name;
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == '\\')
            last = name + i + 1;
    }
    if ((last[0] == '.' && last[1] == '\0') ||
        (last[0] == '.' && last[1] == '.' && last[2] == '\0'))
        return true;
    uint16_t attributes = 0;
    return has_attributes(name, attributes) && (attributes & FOLDER_ATTRIBUTE) != 0;
}

namespace {

// The names that match the pattern, past the first skipped of them, as
// many as found_names holds. more: some were left for a later pass.
struct NamePass {
    size_t used = 0;  // bytes of found_names taken
    size_t names = 0; // names read
    bool more = false;
};

NamePass read_names(const char* pattern, size_t skipped)
{
    NamePass pass;
    DosCall area;
    area.ax = 0x1A00;
    area.dx = near_offset(&find_area);
    dos(area);
    DosCall find;
    find.ax = 0x4E00;
    find.cx = 0; // files, read-only ones too; no folders, hidden or system files
    find.dx = near_offset(pattern);
    size_t seen = 0;
    for (find = dos(find); !find.failed; find = dos(find)) {
        if (seen++ >= skipped) {
            const size_t length = length_of(find_area.name) + 1;
            if (pass.used + length > sizeof found_names) {
                pass.more = true;
                break;
            }
            for (size_t i = 0; i < length; ++i)
                found_names[pass.used + i] = find_area.name[i];
            pass.used += length;
            ++pass.names;
        }
        find = DosCall{};
        find.ax = 0x4F00;
    }
    return pass;
}

} // namespace

// A search is read whole before the first call, since the calls start
// programs that move the search's place; where more match than
// found_names holds, the search starts again after the calls and passes
// over the names already called. The order does not change meanwhile:
// the programs write files in place, and the answer file, created once
// and removed only at the end, can only add a name, which is then called
// twice, never one left out.
size_t for_each_match(const char* pattern, bool (*each)(const char* name, void* context),
                      void* context)
{
    size_t called = 0;
    for (;;) {
        const NamePass pass = read_names(pattern, called);
        for (size_t at = 0; at < pass.used; at += length_of(found_names + at) + 1) {
            ++called;
            if (!each(found_names + at, context))
                return called;
        }
        if (!pass.more || pass.names == 0)
            return called;
    }
}

namespace {

// DOS function 3Ch (create or empty) or 5Bh (create only if new): the
// handle, or 0 when refused.
uint16_t create_with(const char* name, uint16_t function)
{
    DosCall call;
    call.ax = function;
    call.cx = 0;
    call.dx = near_offset(name);
    call = dos(call);
    return call.failed ? 0 : call.ax;
}

} // namespace

uint16_t create_file(const char* name)
{
    return create_with(name, 0x3C00);
}

uint16_t create_new_file(const char* name)
{
    return create_with(name, 0x5B00);
}

bool name_exists(const char* name)
{
    uint16_t attributes = 0;
    return has_attributes(name, attributes);
}

uint16_t open_for_reading(const char* name)
{
    DosCall call;
    call.ax = 0x3D00;
    call.dx = near_offset(name);
    call = dos(call);
    return call.failed ? 0 : call.ax;
}

namespace {

// A read (function 3Fh) or a write (40h) of size bytes at bytes: the two
// take the same registers. Returns the bytes moved, 0 when the call fails.
size_t move_bytes(uint16_t function, uint16_t handle, const char* bytes, size_t size)
{
    DosCall call;
    call.ax = function;
    call.bx = handle;
    call.cx = static_cast<uint16_t>(size);
    call.dx = near_offset(bytes);
    call = dos(call);
    return call.failed ? 0 : call.ax;
}

} // namespace

size_t read_handle(uint16_t handle, char* bytes, size_t size)
{
    return move_bytes(0x3F00, handle, bytes, size);
}

bool write_handle(uint16_t handle, const char* bytes, size_t size)
{
    return move_bytes(0x4000, handle, bytes, size) == size;
}

void close_handle(uint16_t handle)
{
    DosCall call;
    call.ax = 0x3E00;
    call.bx = handle;
    dos(call);
}

void delete_file(const char* name)
{
    DosCall call;
    call.ax = 0x4100;
    call.dx = near_offset(name);
    dos(call);
}

void hold_break()
{
    DosCall call;
    call.ax = 0x2523;
    call.dx = near_offset(reinterpret_cast<const void*>(zurpa_convert_on_break));
    dos(call);
}

bool break_seen()
{
    return zurpa_convert_break != 0;
}
