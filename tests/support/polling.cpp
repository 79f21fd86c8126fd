/*
 * Polls done on a steady clock, sleeping step between checks; past the deadline done is asked once
 * more, so a condition met during the last sleep still counts.
 */
#include "tests/support/polling.h"

#include <thread>

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit, std::chrono::milliseconds step)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for(step);
    }
    return true;
}
