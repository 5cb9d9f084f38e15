// SIGINT on DOS: while a handler is set, interrupt 23h (which DOS calls on
// Ctrl-C and Ctrl-Break) runs it and the interrupted DOS call goes on.
// Under SIG_DFL the vector that DOS gave the program is back in place, so
// Ctrl-C acts as it always does.
#include <csignal>
#include <stdint.h>

#include "dos.h"

namespace {

zurpa_signal_handler interrupt_action = SIG_DFL;
zurpa_signal_handler terminate_action = SIG_DFL;
uint16_t dos_vector_offset = 0;
uint16_t dos_vector_segment = 0;
bool hooked = false;

} // namespace

extern "C" void zurpa_dos_interrupt();

// Called from the interrupt 23h entry below, on the program's own stack
// with its segments loaded.
extern "C" void zurpa_dos_deliver_interrupt()
{
    const zurpa_signal_handler action = interrupt_action;
    if (action != SIG_DFL && action != SIG_IGN)
        action(SIGINT);
}

// Saves every register DOS will want back, then IRET: DOS restarts the
// call that noticed the Ctrl-C. The program's code and data share one
// segment, so CS gives DS.
asm(R"(
    .text
    .globl zurpa_dos_interrupt
zurpa_dos_interrupt:
    pushal
    pushw %ds
    pushw %es
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movzwl %sp, %esp
    cld
    calll zurpa_dos_deliver_interrupt
    popw %es
    popw %ds
    popal
    iretw
)");

namespace {

void hook()
{
    // Function 35h returns the vector in ES:BX.
    uint16_t offset;
    uint16_t segment;
    asm volatile("pushw %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%es, %w1\n\t"
                 "popw %%es"
                 : "=b"(offset), "=r"(segment)
                 : "a"(uint16_t{0x3523})
                 : "memory");
    dos_vector_offset = offset;
    dos_vector_segment = segment;
    DosCall call;
    call.ax = 0x2523;
    call.dx = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(&zurpa_dos_interrupt));
    dos(call);
    hooked = true;
}

void unhook()
{
    DosCall call;
    call.ax = 0x2523;
    call.ds = dos_vector_segment;
    call.dx = dos_vector_offset;
    dos(call);
    hooked = false;
}

} // namespace

zurpa_signal_handler signal(int sig, zurpa_signal_handler handler)
{
    zurpa_signal_handler previous;
    if (sig == SIGTERM) {
        previous = terminate_action;
        terminate_action = handler;
        return previous;
    }
    if (sig != SIGINT)
        return SIG_ERR;
    previous = interrupt_action;
    if (handler != SIG_DFL && !hooked)
        hook();
    interrupt_action = handler;
    if (handler == SIG_DFL && hooked)
        unhook();
    return previous;
}

int raise(int sig)
{
    const zurpa_signal_handler action = sig == SIGINT    ? interrupt_action
                                        : sig == SIGTERM ? terminate_action
                                                         : SIG_ERR;
    if (action == SIG_ERR)
        return -1;
    if (action == SIG_IGN)
        return 0;
    if (action == SIG_DFL)
        dos_exit(3);
    action(sig);
    return 0;
}
