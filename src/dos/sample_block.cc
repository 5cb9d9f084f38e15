// The sample block on DOS: a 64 KiB segment of its own, past the program's
// stack, which the C++ code cannot name; DS is pointed at it for the read
// and the write, and the flip reaches it through ES. Reads go through the
// stream's reading handle, writes through its writing one.
#include "converter/sample_block.h"

#include "converter/sample_file.h"
#include "dos.h"

namespace {

// DOS's extended error for the call that failed just before (function 59h,
// DOS 3.0 on; 0 before that). The call changes CL, DX, SI, DI, BP, DS and
// ES beside what it returns: the ones that the compiler keeps values in are
// saved around it, whole, as a 386 holds them.
std::uint16_t extended_error()
{
    if (dos_version() < 0x0300)
        return 0;
    std::uint16_t ax = 0x5900;
    std::uint16_t bx = 0;
    asm volatile("pushl %%ebp\n\t"
                 "pushl %%esi\n\t"
                 "pushl %%edi\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "int $0x21\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%edi\n\t"
                 "popl %%esi\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "+b"(bx)
                 :
                 : "ecx", "edx", "memory", "cc");
    return ax;
}

// Whether the extended error says that the disk refused the write before
// taking any of it: 19, a write-protected disk; 5, access denied (a drive
// that is read-only, DOSBox's CD-ROM drive of a host folder say).
bool refused_whole(std::uint16_t error)
{
    constexpr std::uint16_t ACCESS_DENIED = 5;
    constexpr std::uint16_t WRITE_PROTECTED = 19;
    return error == ACCESS_DENIED || error == WRITE_PROTECTED;
}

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
        stream->error_code = extended_error();
        stream->error = true;
        return 0;
    }
    return call.ax;
}

// Makes DOS write out what it holds of the handle's file, the partial last
// sector of a block included, so that a disk error shows here, for this
// block, and not in a later call: function 68h from DOS 3.3 on, before that
// the close of a duplicate handle (45h, 3Eh).
bool commit_handle(std::uint16_t handle)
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

// The commit of the stream's writing handle, then a seek of it to where it
// stands (function 4201h, by 0): DOSBox's function 68h leaves the end of a
// write in its host's buffer, where the host file gets it only at the next
// seek, so that a length asked after the write would not yet see it, and
// a file cut meanwhile would grow back later. The seek moves nothing, so it
// walks no clusters. A failure keeps DOS's extended error, as a failed
// write does.
bool commit(std::FILE* stream)
{
    DosCall seek;
    seek.ax = 0x4201;
    seek.bx = stream->write_handle;
    if (commit_handle(stream->write_handle) && !dos(seek).failed)
        return true;
    stream->error_code = extended_error();
    return false;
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
    stream->error_code = 0;
    if (move_block(stream, stream->write_handle, 0x4000, count) == count && commit(stream)) {
        stream->written = true;
        return count;
    }
    // A disk that refuses the run's first write as a whole (write-protected,
    // read-only) has taken none of the file: nothing needs to go back, and
    // the put-back below, refused as well, fails no disk.
    const bool untouched = !stream->written && refused_whole(stream->error_code);
    // A failed write does not say how much of it reached the disk: the
    // block's old bytes go back over it, as far as the disk takes them, so
    // that the file holds old bytes from the block's start on. Where DOS
    // took the write into its buffers and only the commit failed, they go
    // back there too, so that DOS holds no converted sector of a file that
    // the disk holds whole.
    stream->error = true;
    flip_sample_block(count);
    const bool put_back = std::fsetpos(stream, &start) == 0 &&
                          move_block(stream, stream->write_handle, 0x4000, count) == count &&
                          commit(stream);
    stream->put_back_failed = !put_back && !untouched;
    return 0;
}

bool block_put_back_failed(std::FILE* stream)
{
    return stream->put_back_failed;
}
