// Holding signals on Linux: every signal whose default action ends the
// process, 1 to NSIG-1, except a short list, so that no signal can slip
// through a list of the held ones.
//
// They are blocked, not caught: a blocked signal stays pending, and putting
// the caller's mask back at the end delivers it with its own action, so
// the process ends as that signal would have ended it, and one that the
// caller ignores (nohup, a background job) is thrown away as before. No
// action is changed, so none needs putting back.
//
// The mask is set with the raw system call: the C library keeps signals 32
// and 33 for its threads and drops them from every set it is handed, so its
// sigprocmask could neither hold them nor put back a caller's mask that
// blocks them. zurpa has one thread and uses neither thread cancellation nor
// set*id, what the C library keeps them for.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "lease_notice.h"
#include "shared/interrupts.h"

namespace {

// The kernel's signal set: one bit a signal, signal n at bit n-1.
using KernelSet = std::uint64_t;
constexpr int KERNEL_SIGNALS = 64;

constexpr KernelSet bit(int sig)
{
    return KernelSet{1} << (sig - 1);
}

// Not held: those whose default action does not end the process; SIGKILL
// and SIGSTOP, which cannot be; the fault signals, which a real fault
// delivers through any block, so that a crash stays a crash; SIGXFSZ,
// ignored below; and the lease's notice, which must arrive
// (its handler holds a SIGIO that another process sends).
constexpr KernelSet NOT_HELD =
    bit(SIGCHLD) | bit(SIGCONT) | bit(SIGSTOP) | bit(SIGTSTP) | bit(SIGTTIN) | bit(SIGTTOU) |
    bit(SIGURG) | bit(SIGWINCH) | bit(SIGKILL) | bit(SIGSEGV) | bit(SIGBUS) | bit(SIGILL) |
    bit(SIGFPE) | bit(SIGSYS) | bit(SIGABRT) | bit(SIGTRAP) | bit(SIGXFSZ) | bit(LEASE_NOTICE);

constexpr KernelSet HELD = ~NOT_HELD;

int set_mask(int how, const KernelSet* set, KernelSet* old)
{
    return static_cast<int>(syscall(SYS_rt_sigprocmask, how, set, old, sizeof(KernelSet)));
}

KernelSet mask_before = 0;
bool masked = false;
struct sigaction file_size_before;
struct sigaction notice_before;
bool notice_handled = false;

volatile sig_atomic_t notice_signal_sent = 0;

// The kernel's lease-break notice carries POLL_MSG, a code that no process
// can put on a signal it sends another (kill gives SI_USER, sigqueue
// SI_QUEUE): anything else is a SIGIO sent by someone, held like the others.
// The notice itself needs nothing done: the lease's side asks the kernel.
extern "C" void note_notice_signal(int /*sig*/, siginfo_t* info, void* /*context*/)
{
    if (info->si_code != POLL_MSG)
        notice_signal_sent = 1;
}

} // namespace

static_assert(KERNEL_SIGNALS + 1 == NSIG, "one bit of the kernel's set for each signal");

void hold_interrupts()
{
    masked = set_mask(SIG_BLOCK, &HELD, &mask_before) == 0;
    notice_signal_sent = 0;
    // Caught whatever the caller had it do, so that the notice comes
    // through; unblocked for the run for the same reason.
    struct sigaction notice {};
    notice.sa_sigaction = note_notice_signal;
    notice.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&notice.sa_mask);
    notice_handled = sigaction(LEASE_NOTICE, &notice, &notice_before) == 0;
    const KernelSet notice_bit = bit(LEASE_NOTICE);
    static_cast<void>(set_mask(SIG_UNBLOCK, &notice_bit, nullptr));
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
    // A SIGIO that someone sent is made pending again under the caller's
    // own action, blocked meanwhile so that it waits with the others.
    const KernelSet notice_bit = bit(LEASE_NOTICE);
    static_cast<void>(set_mask(SIG_BLOCK, &notice_bit, nullptr));
    if (notice_handled)
        static_cast<void>(sigaction(LEASE_NOTICE, &notice_before, nullptr));
    notice_handled = false;
    if (notice_signal_sent != 0)
        static_cast<void>(kill(getpid(), LEASE_NOTICE));
    notice_signal_sent = 0;
    // What arrived meanwhile is delivered here, and ends the process; what
    // the caller blocks stays pending.
    if (masked)
        static_cast<void>(set_mask(SIG_SETMASK, &mask_before, nullptr));
    masked = false;
}
