/*
 * A capture device and keyboard that follow the global device_script and key_script, with no
 * thread of their own. add_buffer records each buffer in added and held, and fill_held fills it at
 * once with the recording's next bytes (silence after) until buffers_to_fill buffers are filled.
 * open, start, stop, reset and close are logged in calls in order, and wait_buffer only records
 * its timeout and reports whether the buffer is already done. reset stands for the device letting
 * go: it writes each held buffer, marks it done and empties held.
 */
#include "tests/capture/scripted_device.h"

#include <algorithm>
#include <cstring>

DeviceScript device_script;
KeyScript key_script;

namespace {
constexpr uint8_t kSilence = 0x80;

void fill_held()
{
    DeviceScript& s = device_script;
    // Fills in queue order; a buffer queued after the limit stays held and is never marked done.
    while (!s.held.empty() && s.buffers_filled < s.buffers_to_fill) {
        CaptureBuffer* b = s.held.front();
        for (uint32_t i = 0; i < b->length; ++i, ++s.recorded)
            b->data[i] = s.recorded < s.recording.size() ? s.recording[s.recorded] : kSilence;
        s.held.pop_front();
        ++s.buffers_filled;
        b->flags.store(kBufferDone, std::memory_order_release);
    }
}

int count()
{
    return device_script.count;
}
uint32_t formats(int id)
{
    // An id outside formats gives 0, a device recording neither rate.
    return id >= 0 && static_cast<size_t>(id) < device_script.formats.size() ? device_script.formats[id] : 0;
}
std::vector<CaptureInput> list()
{
    return device_script.inputs;
}
bool probe(const char* name, uint32_t* formats)
{
    for (size_t id = 0; id < device_script.inputs.size(); ++id) {
        if (device_script.inputs[id].name == name) {
            *formats = id < device_script.formats.size() ? device_script.formats[id] : 0;
            return true;
        }
    }
    return false;
}
bool open_device(const char* name, int32_t rate)
{
    device_script.calls.push_back("open");
    // A null name is the default device, kept as an empty string.
    device_script.opened_name = name ? name : "";
    device_script.opened_rate = rate;
    return device_script.open_succeeds;
}
std::string open_name()
{
    return device_script.opened_name.empty() ? "scripted" : device_script.opened_name;
}
void start()
{
    device_script.calls.push_back("start");
}
void add_buffer(CaptureBuffer* b)
{
    b->flags.store(kBufferQueued, std::memory_order_relaxed);
    device_script.added.push_back(b);
    device_script.held.push_back(b);
    fill_held();
}
// Buffers are filled as they are queued: one that is not done now never will be.
bool wait_buffer(CaptureBuffer* b, int timeout_ms)
{
    device_script.wait_ms = timeout_ms;
    return b->flags.load(std::memory_order_acquire) & kBufferDone;
}
void stop()
{
    device_script.calls.push_back("stop");
}
void reset()
{
    device_script.calls.push_back("reset");
    for (CaptureBuffer* b : device_script.held) {
        // Writes to the buffer as a device may until it lets go: a source that
        // freed its buffers first is caught here by the address sanitizer.
        std::memset(b->data, kSilence, b->length);
        b->flags.store(kBufferDone, std::memory_order_release);
    }
    device_script.held.clear();
}
void close_device()
{
    device_script.calls.push_back("close");
}
const char* last_error()
{
    return device_script.error;
}

bool key_waiting()
{
    // Without a console no key is ever waiting, whatever keys holds.
    return key_script.console && !key_script.keys.empty();
}
int read_key()
{
    // -1 when no key waits; otherwise keys are handed out one per call, first typed first.
    if (!key_waiting())
        return -1;
    const int key = key_script.keys.front();
    key_script.keys.pop_front();
    return key;
}
}  // namespace

void reset_scripts()
{
    device_script = DeviceScript{};
    key_script = KeyScript{};
}

const CaptureDevice& scripted_device()
{
    // The functions in the order of CaptureDevice's members, built once over the shared script.
    static const CaptureDevice device{count,      formats,     list, probe, open_device,  open_name, start,
                                      add_buffer, wait_buffer, stop, reset, close_device, last_error};
    return device;
}

const ConsoleKeys& scripted_keys()
{
    static const ConsoleKeys keys{[] { return key_script.console; }, key_waiting, read_key};
    return keys;
}
