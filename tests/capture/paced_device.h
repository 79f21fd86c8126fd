#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/capture_device.h"

// A capture device whose queued buffers a thread of its own fills, one every
// pace, as a sound card does: the reader must sleep until each is done and
// take it without losing or reordering samples. It records the recording,
// then silence; after buffers_to_fill buffers it fills no more, and with an
// error set it then fails (its waits end at once) rather than stall.
struct PaceScript {
    std::vector<uint8_t> recording;
    std::chrono::milliseconds pace{2};
    size_t buffers_to_fill = SIZE_MAX;
    const char* error = nullptr;  // what last_error reports once it stopped filling
};

// The device, playing script from its next open on; call while no capture runs.
const CaptureDevice& paced_device(const PaceScript& script);
