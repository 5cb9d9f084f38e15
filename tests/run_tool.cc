/*
 * Forks and executes the tool in a child process, then turns its wait status and output into a
 * ToolRun. run_zurpa sends both output streams to files and returns once the child has ended,
 * while start_zurpa hands back a live child with its standard output on a pipe. A live child may
 * pass through read_until and stop_while_running, and ends with finish, which closes the pipe and
 * reaps it; when stop_while_running returns false, both are already done. System call failures in
 * the parent throw, while child_fail ends the child with status 127.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY_UID = 65534;
constexpr gid_t NOGROUP_GID = 65534;

// The tool and its arguments, as words for exec.
std::vector<std::string> command(const fs::path& binary, const std::vector<std::string>& args)
{
    std::vector<std::string> words{binary.string()};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// The pointers lead into the strings of words, so words must outlive the result and stay unchanged
// until exec. The null at the end tells execv where the arguments stop.
std::vector<char*> argv_of(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

ToolRun ended_as(int wait_status)
{
    ToolRun run;
    // An exit with 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and signal 9.
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
    return run;
}

int wait_for(pid_t pid, int options)
{
    int wait_status = 0;
    while (waitpid(pid, &wait_status, options) != pid) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }
    return wait_status;
}

ToolRun reap(pid_t pid)
{
    return ended_as(wait_for(pid, 0));
}

// A user's shell starts a program with every signal at its default and none
// blocked, whatever the test runner ignores or blocks.
void default_signals()
{
    // exec resets caught signals but leaves ignored ones ignored, hence the loop. The two skipped
    // here cannot be changed, and a refusal for another number, such as one the C library
    // reserves, is let pass.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            static_cast<void>(std::signal(sig, SIG_DFL));
    }
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0)
        child_fail("signal mask");
}

} // namespace

fs::path tool_path()
{
    const char* other = std::getenv("ZURPA_TOOL");
    return other != nullptr && *other != '\0' ? fs::path(other) : fs::path(ZURPA_BINARY);
}

void child_fail(const char* what)
{
    std::perror(what);
    // _exit, not exit: the child is a copy of the test runner and must not run its exit handlers
    // or flush its buffered output a second time.
    _exit(127);
}

void drop_to_nobody()
{
    // The user changes last: once setuid has given up root, the groups could no longer be changed.
    // Without root this does nothing.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(NOGROUP_GID) != 0 || setuid(NOBODY_UID) != 0))
        child_fail("drop privileges");
}

fs::path tool_for_nobody(const fs::path& dir)
{
    const auto open_to_all = fs::perms::owner_all | fs::perms::group_exec | fs::perms::group_read |
                             fs::perms::others_exec | fs::perms::others_read;
    fs::permissions(dir, open_to_all);
    fs::path tool = dir / "zurpa";
    // copy_file throws when the target exists, so each dir serves for one call.
    fs::copy_file(tool_path(), tool);
    fs::permissions(tool, open_to_all);
    return tool;
}

fs::path find_strace()
{
    for (const char* place : {"/usr/bin/strace", "/bin/strace"}) {
        if (access(place, X_OK) == 0)
            return place;
    }
    return {};
}

std::string make_fifo(const fs::path& dir)
{
    if (mkfifo((dir / "pipe.raw").c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + (dir / "pipe.raw").string());
    return "pipe.raw";
}

ToolRun run_zurpa(const std::vector<std::string>& args, const fs::path& cwd,
                  const RunOptions& options)
{
    TempDir capture;
    const fs::path out_file = capture.path / "stdout";
    const fs::path err_file = capture.path / "stderr";

    std::vector<std::string> words = command(options.binary, args);
    const std::vector<char*> argv = argv_of(words);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Files, unlike a pipe, never fill up and block the child, so the parent can reap first
        // and read afterwards. They are opened before in_child, which may drop the rights needed
        // to reach them.
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            child_fail("redirect");
        close(out);
        close(err);
        if (chdir(cwd.c_str()) != 0)
            child_fail("chdir");
        default_signals();
        if (options.in_child)
            options.in_child();
        // execv searches no PATH, and chdir has already happened, so a relative binary is looked
        // up from cwd. It returns only on failure.
        execv(argv[0], argv.data());
        child_fail("execv");
    }
    ToolRun run = reap(pid);
    run.out = read_file(out_file);
    run.err = read_file(err_file);
    return run;
}

RunningTool start_zurpa(const std::vector<std::string>& args, const fs::path& cwd,
                        const std::function<void()>& in_child, const fs::path& binary)
{
    std::vector<std::string> words = command(binary, args);
    const std::vector<char*> argv = argv_of(words);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (dup2(pipe_ends[1], 1) < 0 || chdir(cwd.c_str()) != 0)
            child_fail("child setup");
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        default_signals();
        if (in_child)
            in_child();
        execv(argv[0], argv.data());
        child_fail("execv");
    }
    // While the parent held this write end, reading to the end of the output would never finish.
    close(pipe_ends[1]);
    return {pid, pipe_ends[0]};
}

namespace {

// Appends the child's output to out until it holds stop (to the end when
// stop is empty).
void read_output(int fd, std::string& out, const std::string& stop)
{
    char buffer[256];
    // The whole of out is searched each time, since stop may arrive split over two reads. Up to a
    // buffer's worth of output beyond stop may come along with it.
    while (stop.empty() || out.find(stop) == std::string::npos) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        out.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace

std::string read_until(const RunningTool& tool, const std::string& text)
{
    std::string out;
    read_output(tool.out, out, text);
    return out;
}

bool stop_while_running(const RunningTool& tool, ToolRun& ended)
{
    // Signalling a child that has ended but is not yet reaped still succeeds, so only the wait
    // status below tells the two cases apart.
    if (kill(tool.pid, SIGSTOP) != 0)
        throw std::runtime_error("cannot stop the tool");
    const int state = wait_for(tool.pid, WUNTRACED);
    if (WIFSTOPPED(state))
        return true;
    // It ended first and is reaped: finish() must not wait for it again.
    close(tool.out);
    ended = ended_as(state);
    return false;
}

ToolRun finish(const RunningTool& tool, std::string out_so_far)
{
    // Read to the end before reaping: a child blocked on a full pipe would never exit. A stopped
    // child must be continued first. The error stream is not captured here, so run.err stays
    // empty.
    read_output(tool.out, out_so_far, "");
    close(tool.out);
    ToolRun run = reap(tool.pid);
    run.out = std::move(out_so_far);
    return run;
}

bool run_holding(const fs::path& file, const std::string& sample,
                 const std::function<void()>& meanwhile, ToolRun& run)
{
    // Taken before the tool starts and held until this function returns, so it covers the whole
    // run.
    const LeaseTimeLock default_time(false);
    write_file(file, sample);
    const RunningTool tool = start_zurpa({file.filename().string()}, file.parent_path());
    const std::string shown = read_until(tool, "Reading... ");
    if (!stop_while_running(tool, run))
        return false;
    meanwhile();
    if (kill(tool.pid, SIGCONT) != 0)
        throw std::runtime_error("cannot continue the tool");
    run = finish(tool, shown);
    return true;
}

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "zurpa-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, and makes the directory with mode
    // 0700.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    // The overload with an error code does not throw on a failed removal, as a destructor must
    // not.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

LeaseTimeLock::LeaseTimeLock(bool changing)
{
    // Read-only is enough for flock, and lets a user other than the one who
    // made the file take it.
    fd = open(FILE_NAME, O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // Waits until the lock is free: shared holders coexist, an exclusive one waits for them all.
    // On an error other than an interruption the test goes on without the lock.
    while (flock(fd, changing ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            close(fd);
            fd = -1;
            return;
        }
    }
}

LeaseTimeLock::~LeaseTimeLock()
{
    if (fd >= 0)
        close(fd);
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
