/*
 * A capture device whose queued buffers are filled by a thread of its own, one per pace, with all
 * its state in the one file-level Paced object. add_buffer queues a buffer under the mutex, and
 * fill_in_pace wakes each pace to fill the front one with the recording's next bytes (silence
 * after it). It marks the buffer done and notifies, and wait_buffer sleeps on the same condition
 * variable until its buffer is done or the device has failed. start restarts the filler thread,
 * stop joins it, and reset also marks every still-queued buffer done.
 */
#include "tests/capture/paced_device.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace {
constexpr uint8_t kSilence = 0x80;

struct Paced {
    PaceScript script;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<CaptureBuffer*> queue;  // guarded by mutex
    bool stopping = false;             // guarded by mutex
    bool failed = false;               // guarded by mutex
    size_t recorded = 0;               // the filler's
    size_t filled = 0;                 // the filler's
    std::thread filler;
};
Paced paced;

void fill_in_pace()
{
    std::unique_lock lock(paced.mutex);
    for (;;) {
        // A buffer at a time, each no sooner than a pace after the last.
        if (paced.changed.wait_for(lock, paced.script.pace, [] { return paced.stopping; }))
            return;
        // Nothing queued, or already failed: wait out another pace.
        if (paced.queue.empty() || paced.failed)
            continue;
        // After buffers_to_fill buffers nothing more is filled; with an error set the device
        // fails, and the notify wakes a waiter at once rather than at its timeout.
        if (paced.filled == paced.script.buffers_to_fill) {
            paced.failed = paced.script.error != nullptr;
            paced.changed.notify_all();
            continue;
        }
        CaptureBuffer* b = paced.queue.front();
        for (uint32_t i = 0; i < b->length; ++i, ++paced.recorded)
            b->data[i] =
                paced.recorded < paced.script.recording.size() ? paced.script.recording[paced.recorded] : kSilence;
        paced.queue.pop_front();
        ++paced.filled;
        b->flags.store(kBufferDone, std::memory_order_release);
        paced.changed.notify_all();
    }
}

void stop()
{
    {
        std::lock_guard lock(paced.mutex);
        paced.stopping = true;
    }
    paced.changed.notify_all();
    if (paced.filler.joinable())
        paced.filler.join();
}

void start()
{
    // Joins any filler left from an earlier start, so at most one thread fills; stopping can be
    // cleared without the lock because no filler runs then.
    stop();
    paced.stopping = false;
    paced.filler = std::thread(fill_in_pace);
}

bool open_device(const char*, int32_t)
{
    // A new open plays the script again from its first byte and its first buffer.
    paced.recorded = paced.filled = 0;
    paced.failed = false;
    return true;
}

void add_buffer(CaptureBuffer* b)
{
    std::lock_guard lock(paced.mutex);
    b->flags.store(kBufferQueued, std::memory_order_relaxed);
    paced.queue.push_back(b);
}

bool wait_buffer(CaptureBuffer* b, int timeout_ms)
{
    std::unique_lock lock(paced.mutex);
    paced.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [b] { return (b->flags.load(std::memory_order_acquire) & kBufferDone) || paced.failed; });
    // False when the wait timed out or the device failed before this buffer was done.
    return b->flags.load(std::memory_order_acquire) & kBufferDone;
}

void reset()
{
    stop();
    std::lock_guard lock(paced.mutex);
    for (CaptureBuffer* b : paced.queue)
        b->flags.store(kBufferDone, std::memory_order_release);
    paced.queue.clear();
}

const char* last_error()
{
    std::lock_guard lock(paced.mutex);
    return paced.failed ? paced.script.error : nullptr;
}
}  // namespace

const CaptureDevice& paced_device(const PaceScript& script)
{
    // The script is taken on every call, while the device table is built once and shared.
    paced.script = script;
    static const CaptureDevice device{
        [] { return 1; },
        [](int) { return kFormat44kMono8; },
        [] { return std::vector<CaptureInput>{}; },
        [](const char*, uint32_t*) { return false; },
        open_device,
        [] { return std::string("paced"); },
        start,
        add_buffer,
        wait_buffer,
        stop,
        reset,
        [] {},
        last_error,
    };
    return device;
}
