// Holding signals on POSIX systems: every signal that another process or the
// terminal sends by name, the real-time ones included. The fault signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGSYS, SIGABRT, SIGTRAP) keep their
// actions: a handler that returns would turn a crash into a hang.
#include <signal.h>

#include "interrupts.h"

namespace {

constexpr int NAMED[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2,
    SIGALRM, SIGXCPU, SIGPIPE, SIGVTALRM, SIGPROF,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// What each signal did before the run, to put back after it.
struct sigaction before[NSIG];
bool held[NSIG];
struct sigaction file_size_before;

// The first signal that came while held, 0 while none has.
volatile sig_atomic_t pending = 0;

extern "C" void note_signal(int sig)
{
    if (pending == 0)
        pending = sig;
}

bool is_held_kind(int sig)
{
    for (const int named : NAMED) {
        if (sig == named)
            return true;
    }
    return sig >= SIGRTMIN && sig <= SIGRTMAX;
}

} // namespace

void hold_interrupts()
{
    struct sigaction note {};
    note.sa_handler = note_signal;
    note.sa_flags = SA_RESTART;
    sigemptyset(&note.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (is_held_kind(sig))
            sigaddset(&note.sa_mask, sig);
    }
    for (int sig = 1; sig < NSIG; ++sig) {
        held[sig] = false;
        // One the caller ignores (nohup, a background job) stays ignored.
        if (!is_held_kind(sig) || sigaction(sig, nullptr, &before[sig]) != 0 ||
            before[sig].sa_handler == SIG_IGN)
            continue;
        held[sig] = sigaction(sig, &note, nullptr) == 0;
    }
    // Ignored, a file-size limit fails the write that crosses it, and the
    // run reports how far it got instead of dying part-way.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    static_cast<void>(sigaction(SIGXFSZ, &ignore, &file_size_before));
}

void release_interrupts()
{
    static_cast<void>(sigaction(SIGXFSZ, &file_size_before, nullptr));
    for (int sig = 1; sig < NSIG; ++sig) {
        if (held[sig])
            static_cast<void>(sigaction(sig, &before[sig], nullptr));
        held[sig] = false;
    }
    if (pending != 0)
        static_cast<void>(raise(pending));
}
