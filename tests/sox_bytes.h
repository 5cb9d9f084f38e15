// Raw bytes made by SoX, for the in-process tests that need real sound
// of a given width or form.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The raw bytes SoX makes from its arguments, undithered so that each run
// makes the same; empty when it cannot run.
inline std::vector<unsigned char> sox(const std::string& arguments)
{
    std::vector<unsigned char> bytes;
    // NOLINTNEXTLINE(cert-env33-c): the arguments are the tests' own constants
    std::FILE* pipe = popen(("sox -D " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return bytes;
    unsigned char piece[4096];
    for (std::size_t got; (got = std::fread(piece, 1, sizeof piece, pipe)) > 0;)
        bytes.insert(bytes.end(), piece, piece + got);
    if (pclose(pipe) != 0)
        bytes.clear();
    return bytes;
}
