// Start-up: the MZ header, the entry, the argument vector from the command
// tail in the program segment prefix, and the exit with main's status.
#include <stdint.h>

#include "converter/exit_status.h"
#include "dos.h"

int main(int argc, char* argv[]);

// The header makes DOS load the program at a segment of its own, with
// SS:SP at the top of its stack and, past the stack, the 64 KiB of
// sample_block: DOS refuses to start the program when that much memory is
// not free. Code and data are one segment; the program has no relocations.
// The values come from the link (zurpa.ld).
asm(R"(
    .section .mzheader, "a"
    .ascii "MZ"
    .word zurpa_mz_last_page_bytes
    .word zurpa_mz_pages
    .word 0                         # relocations
    .word 2                         # header paragraphs
    .word zurpa_mz_extra_paragraphs # the least DOS must give beyond the image
    .word zurpa_mz_extra_paragraphs # and the most: nothing more is wanted
    .word 0                         # SS, relative to the load segment
    .word zurpa_stack_top           # SP
    .word 0                         # checksum
    .word zurpa_start               # IP
    .word 0                         # CS, relative to the load segment
    .word 0x1C                      # where the relocation table would be
    .word 0                         # overlay
    .word 0, 0                      # to 32 bytes

    .section .text.start, "ax"
    .globl zurpa_start
    # The processor test first, in 8086 code: on an 8086 or 8088 the top
    # four bits of FLAGS always read 1, on a 286 in real mode always 0.
    .code16
    .arch i8086
zurpa_start:
    pushf                           # DOS's flags, put back after the test
    pushf
    popw %ax
    movb $4, %cl                    # the top four bits off, by shifts: the
    shlw %cl, %ax                   # mask 0FFFh would hold a 0Fh byte that
    shrw %cl, %ax                   # the build's check could not tell apart
    pushw %ax
    popf
    pushf
    popw %ax
    andw $0xF000, %ax
    cmpw $0xF000, %ax
    je zurpa_old_processor
    movw $0xF000, %ax
    pushw %ax
    popf
    pushf
    popw %ax
    popf
    testw $0xF000, %ax
    .globl zurpa_processor_branch
zurpa_processor_branch:
    jnz zurpa_386
zurpa_old_processor:
    pushw %cs                       # the message lies in the program's segment
    popw %ds
    movw $zurpa_old_processor_text, %dx # each program's own, ending in '$'
    movb $0x09, %ah
    int $0x21
    movw $0x4C05, %ax               # STATUS_OLD_PROCESSOR, checked below
    int $0x21

    .arch i386
    .code16gcc
zurpa_386:
    movw %ds, %bx                   # DOS enters with DS on the PSP
    movw %ss, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp                # 32-bit code wants the stack's top half 0
    cld
    # DOS hands over the memory beyond the file as it finds it: zero the
    # static data and the stack, then sample_block's segment, which starts
    # zurpa_sample_paragraph paragraphs past the program's own (none in a
    # program linked without one). The stack is written whole once because
    # code that ran before the program was loaded (the shell's, or an
    # earlier program's) may have lain where the stack now is: qemu's
    # emulator keeps such code translated until each of its bytes is
    # written, and until then takes a slow path for every write to its
    # page, the pushes and spills of the probe's per-byte loops among them.
    movw $zurpa_bss_start, %di
    movw $zurpa_stack_top, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %ds, %ax
    addw $zurpa_sample_paragraph, %ax
    movw %ax, %es
    xorw %di, %di
    movw $zurpa_sample_words, %cx
    xorw %ax, %ax
    rep stosw
    movw %ds, %ax
    movw %ax, %es
    movzwl %bx, %ebx
    pushl %ebx
    calll zurpa_dos_start
)");

static_assert(STATUS_OLD_PROCESSOR == 5, "the start-up's function 4Ch ends with status 5");

namespace {

constexpr int MOST_ARGUMENTS = 64;

char command_tail[128];
char* arguments[MOST_ARGUMENTS + 2];

bool is_blank(char byte)
{
    return byte == ' ' || byte == '\t';
}

} // namespace

extern "C" {
uint16_t zurpa_dos_version;
uint16_t zurpa_dos_psp;
}

// Each program's own name, its argv[0] (ZURPA, ZPROBE), defined beside its
// refusal text.
extern char zurpa_program_name[];

// The DOS version, asked for once; then the command tail (offset 80h: its
// length, then the text, ending in CR) split on blanks, after the program's
// name.
extern "C" [[noreturn]] void zurpa_dos_start(uint16_t psp)
{
    DosCall version;
    version.ax = 0x3000;
    const uint16_t ax = dos(version).ax;
    zurpa_dos_version = static_cast<uint16_t>((ax & 0xFF) << 8 | ax >> 8);
    zurpa_dos_psp = psp;

    uint16_t length = far_byte(psp, 0x80);
    if (length > 127)
        length = 127;
    uint16_t used = 0;
    for (; used < length; ++used) {
        const char byte = static_cast<char>(far_byte(psp, static_cast<uint16_t>(0x81 + used)));
        if (byte == '\r')
            break;
        command_tail[used] = byte;
    }
    command_tail[used] = '\0';

    int count = 0;
    arguments[count++] = zurpa_program_name;
    for (char* at = command_tail; *at != '\0';) {
        while (is_blank(*at))
            *at++ = '\0';
        if (*at == '\0' || count > MOST_ARGUMENTS)
            break;
        arguments[count++] = at;
        while (*at != '\0' && !is_blank(*at))
            ++at;
    }
    arguments[count] = nullptr;
    dos_exit(main(count, arguments));
}
