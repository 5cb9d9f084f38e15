// The sample block on DOS: a 64 KiB segment of its own, past the program's
// stack, which the C++ code cannot name; DS is pointed at it for the read
// and the write, and the flip reaches it through ES. Reads go through the
// stream's reading handle, writes through its writing one.
#include "sample_block.h"

#include "dos.h"
#include "sample_file.h"

namespace {

// Function 3Fh (read) or 40h (write) between a handle of the stream and
// the block's segment; returns the bytes moved, 0 on a failed call, which
// also marks the stream.
std::uint16_t move_block(std::FILE* stream, std::uint16_t handle, std::uint16_t function,
                         std::uint16_t count)
{
    DosCall call;
    call.ax = function;
    call.bx = handle;
    call.cx = count;
    call.ds = sample_segment();
    call = dos(call);
    if (call.failed) {
        stream->error = true;
        return 0;
    }
    return call.ax;
}

// Makes DOS write out what it holds of the handle's file, the partial last
// sector of a block included, so that a disk error shows here, for this
// block, and not in a later call: function 68h from DOS 3.3 on, before that
// the close of a duplicate handle (45h, 3Eh).
bool commit(std::uint16_t handle)
{
    DosCall call;
    call.bx = handle;
    if (dos_version() >= 0x031E) {
        call.ax = 0x6800;
        return !dos(call).failed;
    }
    call.ax = 0x4500;
    call = dos(call);
    if (call.failed)
        return false;
    DosCall close;
    close.ax = 0x3E00;
    close.bx = call.ax;
    return !dos(close).failed;
}

} // namespace

std::uint16_t read_block(std::FILE* stream)
{
    return move_block(stream, stream->handle, 0x3F00, BLOCK_LIMIT);
}

void flip_sample_block(std::uint16_t count)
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

std::uint16_t write_block(Sample& sample, const std::fpos_t& start, std::uint16_t count)
{
    std::FILE* stream = sample.stream;
    // Function 40h with a count of 0 would cut the file off at the position.
    if (count == 0)
        return 0;
    if (std::fsetpos(stream, &start) != 0)
        return 0;
    if (move_block(stream, stream->write_handle, 0x4000, count) == count &&
        commit(stream->write_handle))
        return count;
    // A failed write does not say how much of it reached the disk: the
    // block's old bytes go back over it, as far as the disk takes them, so
    // that the file holds old bytes from the block's start on.
    stream->error = true;
    flip_sample_block(count);
    stream->put_back_failed = std::fsetpos(stream, &start) != 0 ||
                              move_block(stream, stream->write_handle, 0x4000, count) != count ||
                              !commit(stream->write_handle);
    return 0;
}

bool block_put_back_failed(std::FILE* stream)
{
    return stream->put_back_failed;
}
