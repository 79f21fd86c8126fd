#include "sources/soundcard_source.h"

#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "sources/stop_signal.h"

namespace {
// The capture state shared by the source's operations.
struct CaptureState {
    uint8_t* capture_buffer_a = nullptr;
    uint8_t* capture_buffer_b = nullptr;
    // The buffer being read is a copy taken at hand-over, so the device may
    // refill the original at once and never writes what is being read.
    uint8_t* read_copy = nullptr;
    CaptureBuffer header_a{nullptr, 0, {0}};
    CaptureBuffer header_b{nullptr, 0, {0}};
    CaptureBuffer* current_header = nullptr;
    bool stop_requested = false;
    int calls_to_key_look = 0;  // at_end calls left before it looks at the keyboard
    bool device_open = false;
    std::string open_error;  // a failed open's message, when made up of parts
};
CaptureState capture_state;

constexpr const char* kNoDevices = "No wave input devices installed";
constexpr const char* kNoSuitableDevice = "No suitable devices found (1)";
constexpr const char* kOpenRefused = "No suitable wave devices found (2)";
constexpr const char* kNoMemory = "not enough memory for the capture buffers";
constexpr const char* kDeviceSilent = "the sound card stopped delivering samples";
constexpr uint8_t kSilence = 0x80;
constexpr unsigned kSpinPolls = 64;

void free_buffers()
{
    delete[] capture_state.capture_buffer_a;
    delete[] capture_state.capture_buffer_b;
    delete[] capture_state.read_copy;
    capture_state.capture_buffer_a = capture_state.capture_buffer_b = capture_state.read_copy = nullptr;
}

// 2 for 44.1 kHz, 1 for 22.05 kHz only, 0 for neither.
int score(uint32_t formats)
{
    if (formats & kFormat44kMono8)
        return 2;
    return formats & kFormat22kMono8 ? 1 : 0;
}
}  // namespace

bool SoundcardSource::open(const char*)
{
    if (!device)
        device = &capture_platform();
    if (!keys)
        keys = &console_platform();
    capture_error = nullptr;

    rate_converted = false;

    int best = 0;
    if (device_name) {
        uint32_t formats = 0;
        if (!device->probe(device_name, &formats)) {
            const char* reason = device->last_error ? device->last_error() : nullptr;
            capture_state.open_error = std::string("cannot open the sound input ") + device_name;
            if (reason && *reason)
                capture_state.open_error += std::string(" (") + reason + ")";
            error_message = capture_state.open_error.c_str();
            return false;
        }
        // A named input is taken whatever it records: the system converts it to the better rate.
        best = score(formats);
        rate_converted = best == 0;
        if (rate_converted)
            best = 2;
    } else {
        const int count = device->device_count();
        if (count < 1) {
            // A build without sound input says so rather than blaming the machine.
            const char* reason = device->last_error ? device->last_error() : nullptr;
            error_message = reason ? reason : kNoDevices;
            return false;
        }
        // Among equally good devices the highest id wins; the scan only decides the rate.
        for (int id = count - 1; id >= 0; --id) {
            const int s = score(device->device_formats(id));
            if (s > best)
                best = s;
        }
        if (best == 0) {
            error_message = kNoSuitableDevice;
            return false;
        }
    }
    sample_rate = best == 2 ? kCaptureRateHigh : kCaptureRateLow;
    if (!device->open(device_name, sample_rate)) {
        error_message = kOpenRefused;
        return false;
    }
    capture_state.device_open = true;
    device->start();

    capture_state.capture_buffer_a = new (std::nothrow) uint8_t[kCaptureBufferLength];
    capture_state.capture_buffer_b = new (std::nothrow) uint8_t[kCaptureBufferLength];
    capture_state.read_copy = new (std::nothrow) uint8_t[kCaptureBufferLength];
    if (!capture_state.capture_buffer_a || !capture_state.capture_buffer_b || !capture_state.read_copy) {
        close();
        error_message = kNoMemory;
        return false;
    }
    capture_state.stop_requested = false;
    capture_state.calls_to_key_look = 0;
    buffer_length = kCaptureBufferLength;
    for (auto [header, data] : {std::pair{&capture_state.header_a, capture_state.capture_buffer_a},
                                std::pair{&capture_state.header_b, capture_state.capture_buffer_b}}) {
        header->data = data;
        header->length = kCaptureBufferLength;
        header->flags.store(0, std::memory_order_relaxed);
    }
    device->add_buffer(&capture_state.header_a);
    device->add_buffer(&capture_state.header_b);

    capture_state.current_header = &capture_state.header_a;
    take_buffer();
    if (capture_error) {  // not even the first buffer came
        error_message = capture_error;
        capture_error = nullptr;
        close();
        return false;
    }
    return true;
}

void SoundcardSource::take_buffer()
{
    CaptureBuffer* header = capture_state.current_header;
    if (!capture_error) {
        const auto limit =
            std::chrono::duration<double>(kCaptureWaitBuffers * static_cast<double>(buffer_length) / sample_rate);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(limit);
        unsigned polls = 0;
        while (!(header->flags.load(std::memory_order_acquire) & kBufferDone)) {
            if (++polls % 16 == 0 && std::chrono::steady_clock::now() > deadline) {
                const char* reason = device->last_error ? device->last_error() : nullptr;
                capture_error = reason ? reason : kDeviceSilent;
                break;
            }
            // A buffer takes about 93 ms to fill: after a short spin, polling
            // every half millisecond loses nothing and leaves the core free.
            if (polls < kSpinPolls)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    if (capture_error) {
        // The capture is over; what the decoder reads until it notices is silence.
        std::memset(capture_state.read_copy, kSilence, buffer_length);
    } else {
        std::memcpy(capture_state.read_copy, header->data, buffer_length);
        device->add_buffer(header);
    }
    read_pos = 0;
    buffer_data = capture_state.read_copy;
    capture_state.current_header =
        header == &capture_state.header_a ? &capture_state.header_b : &capture_state.header_a;
    // The meter sees what was recorded, not the silence that stands in for a dead device.
    if (buffer_taken && !capture_error)
        buffer_taken(buffer_data, buffer_length);
}

int8_t SoundcardSource::next_sample()
{
    const auto sample = static_cast<int8_t>(buffer_data[read_pos] ^ 0x80);
    if (++read_pos == buffer_length)
        take_buffer();
    return sample;
}

bool SoundcardSource::at_end()
{
    if (--capture_state.calls_to_key_look < 0) {
        capture_state.calls_to_key_look = kKeyLookEvery - 1;
        if (keys->key_waiting()) {
            const int key = keys->read_key();
            if (key == kKeyEscape || key == 'Q' || key == 'q')
                capture_state.stop_requested = true;
            // Keys come in bursts (an escape sequence, keys typed ahead): the next call reads on.
            capture_state.calls_to_key_look = 0;
        }
    }
    return capture_state.stop_requested || capture_error || stop_requested();
}

bool SoundcardSource::close()
{
    if (capture_state.device_open) {
        device->stop();
        // The device gives every buffer back before they are freed.
        device->reset();
        device->close();
        capture_state.device_open = false;
    }
    free_buffers();
    buffer_data = nullptr;
    return true;
}
