#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include "converter/sample_file.h"
#include "hosted/block_memory.h"
#include "shared/interrupts.h"

namespace {

// Whether standard output is the named file. The shell holds a file it
// redirects into open for writing, so the open below is refused then too;
// this tells that case apart, so that nothing is written into the sample.
bool console_is(const char* name)
{
    BY_HANDLE_FILE_INFORMATION console{};
    if (GetFileInformationByHandle(GetStdHandle(STD_OUTPUT_HANDLE), &console) == 0)
        return false;
    // No access asked for: only the file's identity.
    HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION sample{};
    const bool same = GetFileInformationByHandle(file, &sample) != 0 &&
                      sample.dwVolumeSerialNumber == console.dwVolumeSerialNumber &&
                      sample.nFileIndexHigh == console.nFileIndexHigh &&
                      sample.nFileIndexLow == console.nFileIndexLow;
    CloseHandle(file);
    return same;
}

} // namespace

SampleOpen open_sample(const char* name, Sample& sample)
{
    hold_interrupts();
    if (console_is(name))
        return SampleOpen::refused_quietly;
    // Denying other writers for as long as the stream is open keeps a second
    // run off the file. The name reaches _fsopen in UTF-8: the manifest
    // makes that the process's code page.
    std::FILE* stream = _fsopen(name, "r+b", _SH_DENYWR);
    if (stream == nullptr)
        return SampleOpen::refused;
    // NUL, CON and the other devices open like files; they are no sample.
    // Nor is a file with the read-only attribute, whoever runs: as on DOS,
    // the attribute itself is asked, since an open for writing is not
    // refused for it everywhere (Wine run as root).
    struct _stat64 status {};
    BY_HANDLE_FILE_INFORMATION file{};
    if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG ||
        GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))),
                                   &file) == 0 ||
        (file.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        static_cast<void>(std::fclose(stream));
        return SampleOpen::refused;
    }
    sample.stream = stream;
    sample.length_at_open = static_cast<unsigned long long>(status.st_size);
    return SampleOpen::opened;
}

SampleEnd sample_end(Sample& sample)
{
    // The open denies other Windows programs the file for writing, but not
    // what share modes do not reach: a Linux process under Wine, another
    // machine's side of a network share. So the length is asked of the
    // handle each time, as the file system has it now.
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(sample.stream)));
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || GetFileSizeEx(file, &size) == 0 || size.QuadPart < 0)
        return {};
    const auto at = static_cast<unsigned long long>(size.QuadPart);
    return {at, at < sample.length_at_open};
}

std::size_t write_sample(Sample& sample, const unsigned char* bytes, std::size_t count)
{
    // The C library's fwrite can drop the count of a write that stops
    // part-way; WriteFile tells it. The reposition before this has set the
    // handle's position, and the unbuffered stream holds nothing.
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(sample.stream)));
    DWORD written = 0;
    static_cast<void>(WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr));
    return written;
}

bool confirm_sample(std::FILE* stream)
{
    // The file's data and metadata, through the drive's cache.
    HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return std::fflush(stream) == 0 && FlushFileBuffers(file) != 0;
}

// The open (_SH_DENYWR) shares no deletion, so Windows refuses to rename
// another file over the name while the run holds it.
bool sample_still_named(const Sample& /*sample*/)
{
    return true;
}
