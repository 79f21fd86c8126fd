#pragma once
#include <cstdint>

#include "sources/capture_device.h"
#include "sources/sound_source.h"

constexpr int32_t kCaptureRateHigh = 44100;
constexpr int32_t kCaptureRateLow = 22050;
constexpr uint32_t kCaptureBufferLength = 4096;
// How long take_buffer waits for a buffer, in buffer times, before it calls the device dead.
constexpr int kCaptureWaitBuffers = 10;

// Live capture from the sound card: mono, 8-bit, at 44100 Hz when a device
// offers it, else 22050 Hz, two buffers filled in turn. It never runs out;
// Escape, Q or q on the console ends it.
class SoundcardSource final : public SoundSource {
public:
    // Chooses the rate, opens the default device and waits for the first buffer; the name is ignored.
    bool open(const char* name) override;
    // Stops and releases the device, then frees the buffers; always true.
    bool close() override;
    // The next recorded sample, signed; after a stop it keeps delivering.
    int8_t next_sample() override;
    // Reads at most one waiting key; true once a stop key (or a stop request) came, or the device failed.
    bool at_end() override;

    uint32_t buffer_length = 0;
    uint32_t read_pos = 0;
    uint8_t* buffer_data = nullptr;

    // The platform unless a test put a scripted device or keyboard in place before open.
    const CaptureDevice* device = nullptr;
    const ConsoleKeys* keys = nullptr;
    // Set when the device stopped delivering: the capture ended early.
    const char* capture_error = nullptr;

private:
    void take_buffer();
};
