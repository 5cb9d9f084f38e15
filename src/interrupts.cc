#include "interrupts.h"

#include <csignal>

namespace {

constexpr int HELD[] = {
    SIGINT, SIGTERM,
#ifdef SIGHUP
    SIGHUP, // the terminal went away
#endif
#ifdef SIGBREAK
    SIGBREAK, // Ctrl-Break on Windows
#endif
};

// The first signal that came while held, 0 while none has. A handler can
// reach nothing else.
volatile std::sig_atomic_t pending = 0;

extern "C" void note_signal(int sig)
{
    if (pending == 0)
        pending = sig;
    // Windows puts the default action back before calling a handler.
    static_cast<void>(std::signal(sig, note_signal));
}

} // namespace

void hold_interrupts()
{
    for (const int sig : HELD) {
        if (std::signal(sig, note_signal) == SIG_IGN)
            static_cast<void>(std::signal(sig, SIG_IGN));
    }
}

void release_interrupts()
{
    for (const int sig : HELD) {
        if (std::signal(sig, SIG_DFL) == SIG_IGN)
            static_cast<void>(std::signal(sig, SIG_IGN));
    }
    if (pending != 0)
        static_cast<void>(std::raise(pending));
}
