/*
 * Sets a shared atomic flag when a stop is asked for. On Windows this comes from a Ctrl+C,
 * Ctrl+Break or console-close event, elsewhere from SIGINT or SIGTERM, and anywhere from a direct
 * request_stop call. install_stop_handlers must run before outside signals can set the flag, and
 * stop_signal_reset clears it for another run.
 */
#include "sources/stop_signal.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

std::atomic<bool> stop_flag{false};
// A signal handler may touch a lock-free atomic without undefined behaviour.
static_assert(std::atomic<bool>::is_always_lock_free);

namespace {
extern "C" void on_stop_signal(int)
{
    stop_flag.store(true, std::memory_order_relaxed);
}

#ifdef _WIN32
BOOL WINAPI on_console_control(DWORD type)
{
    // Returning FALSE for any other event passes it on to the next handler.
    if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT || type == CTRL_CLOSE_EVENT) {
        stop_flag.store(true, std::memory_order_relaxed);
        return TRUE;
    }
    return FALSE;
}
#endif
}  // namespace

void install_stop_handlers()
{
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_control, TRUE);
#else
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of a FIFO returns so the stop is seen.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

void request_stop()
{
    on_stop_signal(0);
}

void stop_signal_reset()
{
    stop_flag.store(false, std::memory_order_relaxed);
}
