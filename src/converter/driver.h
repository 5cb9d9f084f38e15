// The command driver: the tool's entry and the block loop behind it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "converter/exit_status.h"
#include "converter/sample_file.h"

// The whole tool: takes the argument vector, returns the exit status.
int zurpa_main(int argc, char* argv[]);

// Converts the open sample in place, block after block, reporting each
// phase on console under display_name, then closes its stream. Returns
// STATUS_OK, STATUS_IO_ERROR or STATUS_DISK_FAILED.
int convert_sample(Sample& sample, const char* display_name, std::FILE* console);

// Where the file ended around one block's write-back.
struct Ends {
    SampleEnd before; // asked just before the write
    SampleEnd after;  // asked again after it
};

// One block's write-back, as counts.
struct BlockCounts {
    std::uint16_t count;              // the bytes read and flipped
    std::uint16_t written;            // the bytes of them that went back
    unsigned long long written_total; // bytes from the file's start written back, these too
    unsigned long long length_at_open;
};

// What the block loop does once a block is written back.
enum class BlockEnd {
    next,        // a whole block went back: on to the next
    last,        // the last block went back: confirm the window, then "Done!"
    read_short,  // the read came up short before the end known: "Read error!"
    write_short, // the write stopped short, or the file is cut: "Write error!"
    regrown      // a cut file may have been grown back by the run's own write
};

struct BlockVerdict {
    BlockEnd end;
    unsigned long long known; // bytes from the start the file is known to hold converted
};

// The loop's decision after a block, from its counts and the file's ends
// alone, so that every case can be tried without a file system.
BlockVerdict judge_block(const BlockCounts& counts, const Ends& ends);
