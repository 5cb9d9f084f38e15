// The sample block on DOS: a 64 KiB segment of its own, past the program's
// stack, which the C++ code cannot name; DS is pointed at it for the read
// and the write, and the flip reaches it through ES.
#include "sample_block.h"

#include "dos.h"

namespace {

// Function 3Fh (read) or 40h (write) between the stream and the block's
// segment; returns the bytes moved, 0 on a failed call.
std::uint16_t move_block(std::FILE* stream, std::uint16_t function, std::uint16_t count)
{
    DosCall call;
    call.ax = function;
    call.bx = stream->handle;
    call.cx = count;
    call.ds = sample_segment();
    call = dos(call);
    if (call.failed) {
        stream->error = true;
        return 0;
    }
    return call.ax;
}

} // namespace

std::uint16_t read_block(std::FILE* stream)
{
    return move_block(stream, 0x3F00, BLOCK_LIMIT);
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
    const std::uint16_t written = move_block(stream, 0x4000, count);
    // A full disk shows as a short count, without an error.
    if (written != count)
        stream->error = true;
    return written;
}
