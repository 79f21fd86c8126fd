/*
 * Holds the process-wide stop flag that request_stop sets and stop_signal_reset clears.
 */
#include "platform/stop_signal.h"

std::atomic<bool> stop_flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void request_stop()
{
    stop_flag.store(true, std::memory_order_relaxed);
}

void stop_signal_reset()
{
    stop_flag.store(false, std::memory_order_relaxed);
}
