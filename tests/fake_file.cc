/*
 * Backs a stdio stream with a FakeFile through four fopencookie callbacks. Each callback gets the
 * FakeFile back as its cookie, and they share its bytes and pos, so a read, write or seek moves
 * the one position the next call starts from. The fail_ fields are consulted on each call, so a
 * test can change them while the stream is open.
 */
#include "fake_file.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// A read that would reach the failing offset fails whole, as a device
// error would.
bool reaches(const std::optional<std::size_t>& fail_at, std::size_t pos, std::size_t size)
{
    return fail_at && pos + size > *fail_at;
}

ssize_t fake_read(void* cookie, char* buf, std::size_t size)
{
    auto& file = *static_cast<FakeFile*>(cookie);
    if (file.pos >= file.bytes.size())
        return 0;
    // Clamped before the fault check, so with 10 bytes held, a fail_read_at of 10 never fires.
    size = std::min(size, file.bytes.size() - file.pos);
    if (reaches(file.fail_read_at, file.pos, size)) {
        errno = EIO;
        return -1;
    }
    std::memcpy(buf, file.bytes.data() + file.pos, size);
    file.pos += size;
    return static_cast<ssize_t>(size);
}

ssize_t fake_write(void* cookie, const char* buf, std::size_t size)
{
    auto& file = *static_cast<FakeFile*>(cookie);
    // A write that reaches the failing offset takes what fits before it,
    // as a filling disk does, and fails once nothing fits.
    if (reaches(file.fail_write_at, file.pos, size)) {
        // With fail_write_at 10 and pos 8, a 5-byte write stores 2; the next stores none.
        size = *file.fail_write_at > file.pos ? *file.fail_write_at - file.pos : 0;
        if (size == 0) {
            // A cookie write reports failure as 0, never a negative value.
            errno = ENOSPC;
            return 0;
        }
    }
    // After a seek past the end, resize fills the gap with zeros.
    if (file.pos + size > file.bytes.size())
        file.bytes.resize(file.pos + size);
    std::memcpy(file.bytes.data() + file.pos, buf, size);
    file.pos += size;
    return static_cast<ssize_t>(size);
}

int fake_seek(void* cookie, off64_t* offset, int whence)
{
    auto& file = *static_cast<FakeFile*>(cookie);
    if ((whence == SEEK_CUR && *offset == 0 && file.fail_position_query) ||
        (whence == SEEK_SET && file.fail_reposition)) {
        errno = EIO;
        return -1;
    }
    off64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<off64_t>(file.pos);
    else if (whence == SEEK_END)
        base = static_cast<off64_t>(file.bytes.size());
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    file.pos = static_cast<std::size_t>(base + *offset);
    *offset = base + *offset;
    return 0;
}

int fake_close(void* cookie)
{
    auto& file = *static_cast<FakeFile*>(cookie);
    // Set before the fault check, so a failing close still counts as closed.
    file.closed = true;
    if (file.fail_close) {
        errno = EIO;
        return -1;
    }
    return 0;
}

} // namespace

std::FILE* open_fake(FakeFile& file)
{
    return fopencookie(&file, "r+b", {fake_read, fake_write, fake_seek, fake_close});
}
