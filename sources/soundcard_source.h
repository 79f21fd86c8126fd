#pragma once
#include <cstdint>
#include <string>

#include "platform/capture_device.h"
#include "platform/console_keys.h"
#include "sources/sound_source.h"

constexpr int32_t kCaptureRateHigh = 44100;
constexpr int32_t kCaptureRateLow = 22050;
constexpr uint32_t kCaptureBufferLength = 4096;
// How long take_buffer waits for a buffer, in buffer times, before it calls the device dead.
constexpr int kCaptureWaitBuffers = 10;
// That wait in milliseconds for buffers of buffer_length samples at rate, rounded up.
int capture_wait_ms(uint32_t buffer_length, int32_t rate);
// at_end looks at the keyboard once in this many calls (a reader sample by
// sample makes one per sample: some 86 looks a second at 44100 Hz), and at
// once again after a key; read looks once a buffer. A look is a system call:
// one per sample slows decoding some forty-fold (bench/capture_bench).
constexpr int kKeyLookEvery = 512;

// Live capture from the sound card: mono, 8-bit, at 44100 Hz when a device
// offers it, else 22050 Hz, two buffers filled in turn. It never runs out;
// Escape, Q or q on the console ends it.
//
// The default device must record one of the two rates as it is. An input
// named with -d is taken whatever it records: at 44100 Hz, else 22050 Hz,
// when it records that rate as it is, otherwise at 44100 Hz converted by the
// system.
class SoundcardSource final : public SoundSource {
public:
    // Captures from the input device_name (as the system names it; null: the
    // default device) of device, stopped by keys; the platform's when null.
    SoundcardSource(const char* device_name, const CaptureDevice* device = nullptr, const ConsoleKeys* keys = nullptr);
    ~SoundcardSource() override;

    // Chooses the rate, opens the device and waits for the first buffer; the name is ignored.
    bool open(const char* name) override;
    // Stops and releases the device, then frees the buffers; always true.
    bool close() override;
    // The next recorded sample, signed; after a stop it keeps delivering.
    int8_t next_sample() override;
    // Reads at most one waiting key, when it is time to look; true once a
    // stop key (or a stop request) came, or the device failed.
    bool at_end() override;
    // The samples recorded, a buffer at a time, waiting for the device as it
    // fills them; none once a stop came or the device failed.
    size_t read(int8_t* out, size_t count) override;

    // The device and keyboard the capture runs on.
    const CaptureDevice& capture_device() const { return *device; }
    const ConsoleKeys& console_keys() const { return *keys; }
    // The input named, or null for the default device.
    const char* input_name() const { return device_name; }
    // Set when the device stopped delivering: the capture ended early.
    const char* capture_error() const { return capture_error_; }
    // True when the open input's rate is converted from another by the system.
    bool rate_converted() const { return rate_converted_; }
    // The buffer being read, and where in it the next sample is.
    const uint8_t* buffer() const { return buffer_data; }
    uint32_t read_position() const { return read_pos; }

private:
    void take_buffer();
    void look_at_keys();
    void free_buffers();

    const char* device_name;
    const CaptureDevice* device;
    const ConsoleKeys* keys;
    const char* capture_error_ = nullptr;
    bool rate_converted_ = false;

    uint32_t buffer_length = 0;
    uint32_t read_pos = 0;
    uint8_t* buffer_data = nullptr;
    uint8_t* capture_buffer_a = nullptr;
    uint8_t* capture_buffer_b = nullptr;
    // The buffer being read is a copy taken at hand-over, so the device may
    // refill the original at once and never writes what is being read.
    uint8_t* read_copy = nullptr;
    CaptureBuffer header_a{nullptr, 0, {0}};
    CaptureBuffer header_b{nullptr, 0, {0}};
    CaptureBuffer* current_header = nullptr;
    bool stop_key = false;
    int calls_to_key_look = 0;  // at_end calls left before it looks at the keyboard
    bool device_open = false;
};
