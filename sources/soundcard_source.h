#pragma once
#include <cstdint>

#include "sources/capture_device.h"
#include "sources/sound_source.h"

constexpr int32_t kCaptureRateHigh = 44100;
constexpr int32_t kCaptureRateLow = 22050;
constexpr uint32_t kCaptureBufferLength = 4096;
// How long take_buffer waits for a buffer, in buffer times, before it calls the device dead.
constexpr int kCaptureWaitBuffers = 10;
// at_end looks at the keyboard once in this many calls (the decoder makes
// one per sample: some 86 looks a second at 44100 Hz), and at once again
// after a key. A look is a system call: one per sample slows decoding
// some forty-fold (bench/capture_bench).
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
    // Chooses the rate, opens the device and waits for the first buffer; the name is ignored.
    bool open(const char* name) override;
    // Stops and releases the device, then frees the buffers; always true.
    bool close() override;
    // The next recorded sample, signed; after a stop it keeps delivering.
    int8_t next_sample() override;
    // Reads at most one waiting key, when it is time to look; true once a
    // stop key (or a stop request) came, or the device failed.
    bool at_end() override;

    uint32_t buffer_length = 0;
    uint32_t read_pos = 0;
    uint8_t* buffer_data = nullptr;

    // The platform unless a test put a scripted device or keyboard in place before open.
    const CaptureDevice* device = nullptr;
    const ConsoleKeys* keys = nullptr;
    // Set when the device stopped delivering: the capture ended early.
    const char* capture_error = nullptr;

    // The input named with -d (as the system names it); null: the default device.
    const char* device_name = nullptr;
    // True when the open input's rate is converted from another by the system.
    bool rate_converted = false;
    // Called with each buffer's samples (unsigned) as it is taken, when set: the level meter.
    void (*buffer_taken)(const uint8_t* samples, uint32_t count) = nullptr;

private:
    void take_buffer();
};
