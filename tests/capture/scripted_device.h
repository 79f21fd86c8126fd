#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/capture_device.h"
#include "platform/console_keys.h"

// A capture device and a keyboard that follow a script, put in place of the
// platform's for SoundcardSource's tests. The device fills a buffer the moment
// it is queued (the hardest case for a reader: a buffer handed back is
// overwritten at once) until it has filled buffers_to_fill of them.
struct DeviceScript {
    int count = 1;
    std::vector<uint32_t> formats{kFormat44kMono8 | kFormat22kMono8};
    std::vector<CaptureInput> inputs;  // what list gives; probe finds a name here, with the formats of its index
    bool open_succeeds = true;
    const char* error = nullptr;     // what last_error reports
    std::vector<uint8_t> recording;  // what the device records, in order; silence (0x80) after it
    size_t buffers_to_fill = SIZE_MAX;

    // What the source did to the device.
    std::string opened_name;  // empty: the default device
    int32_t opened_rate = 0;
    std::vector<std::string> calls;     // "open", "start", "stop", "reset", "close" in order
    std::vector<CaptureBuffer*> added;  // every add_buffer argument in order
    std::deque<CaptureBuffer*> held;    // queued and not yet filled or handed back
    size_t recorded = 0;                // bytes of the recording delivered
    int wait_ms = 0;                    // the timeout of the last wait for a buffer
    size_t buffers_filled = 0;
};
extern DeviceScript device_script;

struct KeyScript {
    bool console = true;
    std::deque<int> keys;  // what read_key returns, in order
};
extern KeyScript key_script;

// Both scripts back to their defaults.
void reset_scripts();
// The scripted device; reads device_script.
const CaptureDevice& scripted_device();
// The scripted keyboard; reads key_script.
const ConsoleKeys& scripted_keys();
