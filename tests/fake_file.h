// An in-memory file behind a real FILE stream, whose operations fail on
// demand: the faults that a disk rarely shows when asked.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>

struct FakeFile {
    std::string bytes;
    std::size_t pos = 0;
    std::optional<std::size_t> fail_read_at;  // a read reaching this offset fails
    std::optional<std::size_t> fail_write_at; // writes stop at this offset, as on a full disk
    bool fail_reposition = false;             // absolute seeks fail
    bool fail_position_query = false;         // asking for the position fails
    bool fail_close = false;
    bool closed = false;
};

// Opens a stream for update over file, which must outlive it.
std::FILE* open_fake(FakeFile& file);
