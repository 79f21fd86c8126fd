#include "sources/soundcard_source.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/stop_signal.h"

namespace {
constexpr const char* kNoSuitableDevice = "No suitable devices found (1)";
constexpr const char* kOpenRefused = "No suitable wave devices found (2)";
constexpr const char* kNoMemory = "not enough memory for the capture buffers";
constexpr const char* kDeviceSilent = "the sound card stopped delivering samples";
constexpr uint8_t kSilence = 0x80;

// 2 for 44.1 kHz, 1 for 22.05 kHz only, 0 for neither.
int score(uint32_t formats)
{
    if (formats & kFormat44kMono8)
        return 2;
    return formats & kFormat22kMono8 ? 1 : 0;
}
}  // namespace

int capture_wait_ms(uint32_t buffer_length, int32_t rate)
{
    return static_cast<int>((int64_t{kCaptureWaitBuffers} * buffer_length * 1000 + rate - 1) / rate);
}

SoundcardSource::SoundcardSource(const char* device_name, const CaptureDevice* device, const ConsoleKeys* keys)
    : device_name(device_name), device(device ? device : &capture_platform()), keys(keys ? keys : &console_platform())
{
}

SoundcardSource::~SoundcardSource()
{
    close();
}

void SoundcardSource::free_buffers()
{
    delete[] capture_buffer_a;
    delete[] capture_buffer_b;
    delete[] read_copy;
    capture_buffer_a = capture_buffer_b = read_copy = nullptr;
}

bool SoundcardSource::open(const char*)
{
    capture_error_ = nullptr;
    rate_converted_ = false;

    int best = 0;
    if (device_name) {
        uint32_t formats = 0;
        if (!device->probe(device_name, &formats)) {
            const char* reason = device->last_error ? device->last_error() : nullptr;
            std::string message = std::string("cannot open the sound input ") + device_name;
            if (reason && *reason)
                message += std::string(" (") + reason + ")";
            return fail(judged_failure(std::move(message)));
        }
        // A named input is taken whatever it records: the system converts it to the better rate.
        best = score(formats);
        rate_converted_ = best == 0;
        if (rate_converted_)
            best = 2;
    } else {
        const int count = device->device_count();
        if (count < 1) {
            // A build without sound input says so rather than blaming the machine.
            const char* reason = device->last_error ? device->last_error() : nullptr;
            return fail(reason ? reason : no_input_message());
        }
        // Among equally good devices the highest id wins; the scan only decides the rate.
        for (int id = count - 1; id >= 0; --id) {
            const int s = score(device->device_formats(id));
            if (s > best)
                best = s;
        }
        if (best == 0)
            return fail(kNoSuitableDevice);
    }
    sample_rate = best == 2 ? kCaptureRateHigh : kCaptureRateLow;
    if (!device->open(device_name, sample_rate))
        return fail(kOpenRefused);
    device_open = true;
    device->start();

    capture_buffer_a = new (std::nothrow) uint8_t[kCaptureBufferLength];
    capture_buffer_b = new (std::nothrow) uint8_t[kCaptureBufferLength];
    read_copy = new (std::nothrow) uint8_t[kCaptureBufferLength];
    if (!capture_buffer_a || !capture_buffer_b || !read_copy) {
        close();
        return fail(kNoMemory);
    }
    stop_key = false;
    calls_to_key_look = 0;
    buffer_length = kCaptureBufferLength;
    for (auto [header, data] : {std::pair{&header_a, capture_buffer_a}, std::pair{&header_b, capture_buffer_b}}) {
        header->data = data;
        header->length = kCaptureBufferLength;
        header->flags.store(0, std::memory_order_relaxed);
    }
    device->add_buffer(&header_a);
    device->add_buffer(&header_b);

    current_header = &header_a;
    take_buffer();
    if (capture_error_) {  // not even the first buffer came
        const char* error = capture_error_;
        capture_error_ = nullptr;
        close();
        return fail(error);
    }
    return true;
}

void SoundcardSource::take_buffer()
{
    CaptureBuffer* header = current_header;
    // The device wakes this thread once the buffer is full: a capture costs a wake-up a buffer.
    if (!capture_error_ && !device->wait_buffer(header, capture_wait_ms(buffer_length, sample_rate))) {
        const char* reason = device->last_error ? device->last_error() : nullptr;
        capture_error_ = reason ? reason : kDeviceSilent;
    }
    if (capture_error_) {
        // The capture is over; what a reader takes until it notices is silence.
        std::memset(read_copy, kSilence, buffer_length);
    } else {
        std::memcpy(read_copy, header->data, buffer_length);
        device->add_buffer(header);
    }
    read_pos = 0;
    buffer_data = read_copy;
    current_header = header == &header_a ? &header_b : &header_a;
}

int8_t SoundcardSource::next_sample()
{
    if (read_pos == buffer_length)  // read left the buffer for the next call to take
        take_buffer();
    const auto sample = static_cast<int8_t>(buffer_data[read_pos] ^ 0x80);
    if (++read_pos == buffer_length)
        take_buffer();
    return sample;
}

void SoundcardSource::look_at_keys()
{
    calls_to_key_look = kKeyLookEvery - 1;
    if (keys->key_waiting()) {
        const int key = keys->read_key();
        if (key == kKeyEscape || key == 'Q' || key == 'q')
            stop_key = true;
        // Keys come in bursts (an escape sequence, keys typed ahead): the next call reads on.
        calls_to_key_look = 0;
    }
}

bool SoundcardSource::at_end()
{
    if (--calls_to_key_look < 0)
        look_at_keys();
    return stop_key || capture_error_ || stop_requested();
}

size_t SoundcardSource::read(int8_t* out, size_t count)
{
    size_t n = 0;
    while (n < count && !stop_key && !capture_error_ && !stop_requested()) {
        // The next buffer is waited for only when more is asked for: what
        // came is handed over as soon as it came.
        if (read_pos == buffer_length) {
            if (n > 0)
                break;
            take_buffer();
            // Once a buffer, and on while keys come: a burst is read at once.
            do
                look_at_keys();
            while (calls_to_key_look == 0 && !stop_key);
            if (capture_error_)
                break;  // the silence standing in for a dead device is no recording
        }
        const size_t run = std::min<size_t>(count - n, buffer_length - read_pos);
        for (size_t i = 0; i < run; ++i)
            out[n + i] = static_cast<int8_t>(buffer_data[read_pos + i] ^ 0x80);
        n += run;
        read_pos += static_cast<uint32_t>(run);
    }
    return n;
}

bool SoundcardSource::close()
{
    if (device_open) {
        device->stop();
        // The device gives every buffer back before they are freed.
        device->reset();
        device->close();
        device_open = false;
    }
    free_buffers();
    buffer_data = nullptr;
    return true;
}
