// Holding the console's events on Windows: Ctrl-C, Ctrl-Break, and the
// closing of the console window, a logoff or a shutdown. For the last three
// Windows ends the process once the handler returns, or after a few seconds
// (about 5 for a closed window) whatever it does: the handler waits for the
// run to end, and a run longer than that is cut off all the same.
#include <windows.h>

#include <cstdlib>

#include "converter/exit_status.h"
#include "shared/interrupts.h"

namespace {

// The first event that came while held, plus one; 0 while none has.
volatile LONG pending = 0;

// Runs on a thread of its own that Windows starts for the event.
BOOL WINAPI note_event(DWORD event)
{
    static_cast<void>(InterlockedCompareExchange(&pending, static_cast<LONG>(event) + 1, 0));
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning would end the process now. The main thread ends it once
        // the file is whole.
        Sleep(INFINITE);
    }
    return TRUE;
}

} // namespace

void hold_interrupts()
{
    // A Ctrl-C that the caller ignores is not passed to handlers at all.
    static_cast<void>(SetConsoleCtrlHandler(note_event, TRUE));
}

void release_interrupts()
{
    static_cast<void>(SetConsoleCtrlHandler(note_event, FALSE));
    // Status 3, as Microsoft's C library ends a program on Ctrl-C.
    if (pending != 0)
        std::exit(STATUS_INTERRUPTED);
}
