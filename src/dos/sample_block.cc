// The sample block on DOS: a 64 KiB segment of its own, past the program's
// stack, which the C++ code cannot name; DS is pointed at it for the read
// and the write, and the flip reaches it through ES.
#include "sample_block.h"

#include "dos.h"

std::uint16_t read_block(std::FILE* stream)
{
    DosCall call;
    call.ax = 0x3F00;
    call.bx = stream->handle;
    call.cx = BLOCK_LIMIT;
    call.ds = sample_segment();
    call = dos(call);
    if (call.failed) {
        stream->error = true;
        return 0;
    }
    return call.ax;
}

void flip_block(std::uint16_t count)
{
    // Four bytes at a time, then the rest one by one: a 386 has 32-bit
    // operations even in real mode.
    std::uint32_t words = count / 4U;
    const std::uint32_t end = count;
    std::uint32_t at = 0;
    asm volatile("pushw %%es\n\t"
                 "movw %w[segment], %%es\n\t"
                 "testl %[words], %[words]\n\t"
                 "jz 2f\n"
                 "1:\n\t"
                 "xorl $0x80808080, %%es:(%[at])\n\t"
                 "addl $4, %[at]\n\t"
                 "decl %[words]\n\t"
                 "jnz 1b\n"
                 "2:\n\t"
                 "cmpl %[end], %[at]\n\t"
                 "jae 3f\n\t"
                 "xorb $0x80, %%es:(%[at])\n\t"
                 "incl %[at]\n\t"
                 "jmp 2b\n"
                 "3:\n\t"
                 "popw %%es"
                 : [at] "+r"(at), [words] "+r"(words)
                 : [segment] "r"(sample_segment()), [end] "r"(end)
                 : "memory", "cc");
}

std::uint16_t write_block(std::FILE* stream, const std::fpos_t& start, std::uint16_t count)
{
    // Function 40h with a count of 0 would cut the file off at the position.
    if (count == 0)
        return 0;
    if (std::fsetpos(stream, &start) != 0)
        return 0;
    DosCall call;
    call.ax = 0x4000;
    call.bx = stream->handle;
    call.cx = count;
    call.ds = sample_segment();
    call = dos(call);
    if (call.failed) {
        stream->error = true;
        return 0;
    }
    // A full disk shows as a short count, without an error.
    if (call.ax != count)
        stream->error = true;
    return call.ax;
}
