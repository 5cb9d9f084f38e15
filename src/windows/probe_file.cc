#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "probe/probe_file.h"

std::FILE* open_probe(const char* name, unsigned long long& length)
{
    // Reading alone, with every kind of sharing allowed: a zurpa run denies
    // others only writing, and already writes itself. The name reaches
    // _fsopen in UTF-8: the manifest makes that the process's code page.
    std::FILE* stream = _fsopen(name, "rb", _SH_DENYNO);
    if (stream == nullptr)
        return nullptr;
    // NUL, CON and the other devices open like files; they are no sample.
    struct _stat64 status {};
    if (_fstat64(_fileno(stream), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        static_cast<void>(std::fclose(stream));
        return nullptr;
    }
    length = static_cast<unsigned long long>(status.st_size);
    return stream;
}

bool seek_probe(std::FILE* stream, unsigned long long offset)
{
    // fseek's long has 32 bits here.
    return _fseeki64(stream, static_cast<long long>(offset), SEEK_SET) == 0;
}
