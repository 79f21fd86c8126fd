#pragma once
#include <atomic>

// A stop asked for from outside the decoder (Ctrl+C, SIGTERM). Every source's
// at_end reports it, so a run ends the way a stop key ends a capture: the
// conversion finishes its loop and the image is closed whole. The platform
// layer (system.h) routes the system's requests here.

// Set by the handlers; lock-free, so a signal handler or the console's control thread may set it.
extern std::atomic<bool> stop_flag;

// True once a stop has been asked for; inline, as every source tests it per sample.
inline bool stop_requested()
{
    return stop_flag.load(std::memory_order_relaxed);
}
// Asks for a stop; async-signal-safe.
void request_stop();
// Forgets an earlier stop request (tests start clean with it).
void stop_signal_reset();
