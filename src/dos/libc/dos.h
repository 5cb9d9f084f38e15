// The DOS call interface (interrupt 21h), as the runtime and the DOS block
// operations use it: registers in, registers and the carry flag out.
#pragma once

#include <stdint.h>

struct DosCall {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t ds = 0;     // 0: the program's own data segment
    bool failed = false; // carry set on return: ax holds the error code
};

// The program's one segment: code, data and stack alike.
inline uint16_t program_segment()
{
    uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

// A byte outside the program's segment, such as in the program segment
// prefix or the environment.
inline uint8_t far_byte(uint16_t segment, uint16_t offset)
{
    uint8_t byte;
    asm volatile("pushw %%fs\n\t"
                 "movw %w1, %%fs\n\t"
                 "movb %%fs:(%2), %0\n\t"
                 "popw %%fs"
                 : "=q"(byte)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return byte;
}

// Makes the call. With ds set, DS points there for the call, so that a
// transfer reaches memory outside the program's segment.
inline DosCall dos(DosCall call)
{
    uint16_t ax = call.ax;
    uint16_t bx = call.bx;
    uint16_t cx = call.cx;
    uint16_t dx = call.dx;
    const uint16_t ds = call.ds != 0 ? call.ds : program_segment();
    uint16_t carry; // 0, or all ones when the carry came back set
    asm volatile("pushw %%ds\n\t"
                 "movw %w[ds], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds\n\t"
                 "sbbw %w[carry], %w[carry]"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), [carry] "=D"(carry)
                 : [ds] "S"(ds)
                 : "memory", "cc");
    call.ax = ax;
    call.bx = bx;
    call.cx = cx;
    call.dx = dx;
    call.failed = carry != 0;
    return call;
}

// The DOS version, major in the high byte and minor in the low one, as the
// start-up asked for it once (function 30h; DOS 1 reports 0), the way
// Microsoft's C libraries keep _osmajor and _osminor.
extern "C" uint16_t zurpa_dos_version;

// Whether the handle is a device (NUL, CON, AUX, PRN, COM1 and the like,
// which open like files in any folder and with any extension) rather than
// a file, by the device query (function 4400h); a failed query counts as
// one, so that nothing unknown is taken for a file.
inline bool is_device(uint16_t handle)
{
    DosCall query;
    query.ax = 0x4400;
    query.bx = handle;
    query = dos(query);
    constexpr uint16_t IS_DEVICE = 0x80;
    return query.failed || (query.dx & IS_DEVICE) != 0;
}

inline uint16_t dos_version()
{
    return zurpa_dos_version;
}

// The segment of the program segment prefix, as DOS entered with it.
extern "C" uint16_t zurpa_dos_psp;

// Ends the process with the status (function 4Ch).
[[noreturn]] inline void dos_exit(int status)
{
    const uint16_t ax = static_cast<uint16_t>(0x4C00 | (status & 0xFF));
    asm volatile("int $0x21" : : "a"(ax));
    __builtin_unreachable();
}

// The segment that sample_block fills, just past the program's stack: its
// paragraph offset comes from the link (zurpa.ld).
extern "C" char zurpa_sample_paragraph[];

inline uint16_t sample_segment()
{
    return static_cast<uint16_t>(program_segment() +
                                 reinterpret_cast<uintptr_t>(zurpa_sample_paragraph));
}
