#include "run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY_UID = 65534;
constexpr gid_t NOGROUP_GID = 65534;

[[noreturn]] void child_fail(const char* what)
{
    std::perror(what);
    _exit(127);
}

} // namespace

ToolRun run_zurpa(const std::vector<std::string>& args, const fs::path& cwd, bool as_nobody)
{
    TempDir capture;
    const fs::path out_file = capture.path / "stdout";
    const fs::path err_file = capture.path / "stderr";

    std::vector<std::string> words{ZURPA_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            child_fail("redirect");
        if (chdir(cwd.c_str()) != 0)
            child_fail("chdir");
        if (as_nobody && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(NOGROUP_GID) != 0 || setuid(NOBODY_UID) != 0)
                child_fail("drop privileges");
        }
        execv(argv[0], argv.data());
        child_fail("execv");
    }
    int wait_status = 0;
    if (waitpid(pid, &wait_status, 0) != pid)
        throw std::runtime_error("waitpid failed");

    ToolRun run;
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.out = read_file(out_file);
    run.err = read_file(err_file);
    return run;
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "zurpa-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}
