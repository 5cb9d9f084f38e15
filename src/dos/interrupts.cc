// Holding interrupts on DOS. From the open to the close, interrupt 23h
// (which DOS calls on Ctrl-C and Ctrl-Break) notes the key and lets the
// interrupted DOS call go on, and interrupt 24h (DOS's critical error: a
// write-protected disk, a sector that fails) answers Fail, so that the
// failing call returns an error and the run ends with its failure line
// instead of a prompt that a batch would wait at.
#include <stdint.h>

#include "converter/exit_status.h"
#include "dos.h"
#include "shared/interrupts.h"

namespace {

struct Vector {
    uint16_t offset = 0;
    uint16_t segment = 0;
    bool hooked = false;
};

Vector break_before;
Vector critical_before;

} // namespace

// The first Ctrl-C or Ctrl-Break while held, as a flag the entry sets.
extern "C" {
volatile uint8_t zurpa_dos_break_pending = 0;
void zurpa_dos_break();
void zurpa_dos_critical();
}

// Interrupt 23h: notes the key, then IRET, on which DOS restarts the call
// that noticed it. Only the flag is touched; CS holds the program's one
// segment, so the flag is reached through CS.
//
// Interrupt 24h: AH bit 3 tells whether DOS allows Fail for this error
// (DOS 3.1 on); DOS turns an answer that is not allowed into Abort, so the
// handler says Abort itself then. It makes no DOS call.
asm(R"(
    .text
    .globl zurpa_dos_break
zurpa_dos_break:
    movb $1, %cs:zurpa_dos_break_pending
    iretw

    .globl zurpa_dos_critical
zurpa_dos_critical:
    movb $3, %al                    # Fail
    testb $0x08, %ah
    jnz 1f
    movb $2, %al                    # Abort
1:
    iretw
)");

namespace {

Vector hook(uint8_t number, void (*entry)())
{
    // Function 35h returns the vector in ES:BX.
    uint16_t offset;
    uint16_t segment;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w1\n\t"
                 "popw %%es"
                 : "=b"(offset), "=r"(segment)
                 : "a"(static_cast<uint16_t>(0x3500 | number))
                 : "memory");
    DosCall call;
    call.ax = static_cast<uint16_t>(0x2500 | number);
    call.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(entry));
    dos(call);
    return {offset, segment, true};
}

void unhook(uint8_t number, Vector& vector)
{
    if (!vector.hooked)
        return;
    DosCall call;
    call.ax = static_cast<uint16_t>(0x2500 | number);
    call.ds = vector.segment;
    call.dx = vector.offset;
    dos(call);
    vector.hooked = false;
}

} // namespace

void hold_interrupts()
{
    break_before = hook(0x23, zurpa_dos_break);
    // DOS 2.x has no Fail, and its Ignore lets DOS go on as if the sector
    // were written: there DOS's own handler, which asks, stays.
    if (dos_version() >= 0x0300)
        critical_before = hook(0x24, zurpa_dos_critical);
}

void release_interrupts()
{
    unhook(0x24, critical_before);
    unhook(0x23, break_before);
    // Status 3, as Microsoft's C libraries end a program on Ctrl-C; DOS's
    // own ending would give 0, which a batch cannot tell from success.
    if (zurpa_dos_break_pending != 0)
        dos_exit(STATUS_INTERRUPTED);
}
