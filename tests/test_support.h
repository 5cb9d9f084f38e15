// What the test programs share beyond running the tool: case names,
// whether a missing tool must fail the test (under CI) rather than skip it,
// and a file's bytes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Names each parameterised case after its label.
inline const auto case_label = [](const auto& p) { return std::string(p.param.label); };

// CI=true: a test whose helper program is missing fails instead of
// skipping, so that a fresh machine cannot pass by testing less.
inline bool under_ci()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// The file's bytes; none when it cannot be read.
inline std::vector<unsigned char> file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
