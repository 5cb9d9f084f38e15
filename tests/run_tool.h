// Runs the built zurpa as a child process and collects what it did.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolRun {
    int status = -1; // exit status, or -1 when the child did not exit
    std::string out; // every byte written to standard output
    std::string err; // every byte written to the error stream
};

// Runs zurpa with args (argv[0] is supplied) in directory cwd. With
// as_nobody, a root caller drops to the unprivileged "nobody" ids first.
ToolRun run_zurpa(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                  bool as_nobody = false);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);
