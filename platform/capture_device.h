#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The platform's sound input as the soundcard source needs it: devices that
// record mono unsigned 8-bit PCM, buffers that the open device fills in the
// order they were queued and marks done. One backend file per platform
// implements capture_platform(); tests put a scripted device in its place.

// Capability bits of a device.
constexpr uint32_t kFormat44kMono8 = 0x1;  // 44100 Hz, mono, 8-bit
constexpr uint32_t kFormat22kMono8 = 0x2;  // 22050 Hz, mono, 8-bit

// Flag bits of a capture buffer.
constexpr uint32_t kBufferDone = 0x1;    // full: the reader may take it
constexpr uint32_t kBufferQueued = 0x2;  // held by the device

struct CaptureBuffer {
    uint8_t* data;
    uint32_t length;
    // Set by the device (release) once the buffer is full; the reader waits
    // for it with wait_buffer, or loads it (acquire).
    std::atomic<uint32_t> flags;
};

// A sound input the system offers, as -d list shows it.
struct CaptureInput {
    std::string name;         // what -d takes
    std::string description;  // the system's words for it; may be empty
};

struct CaptureDevice {
    // Number of capture devices that can be used.
    int (*device_count)();
    // kFormat* bits of device id (0 to count - 1).
    uint32_t (*device_formats)(int id);
    // The sound inputs the system offers, in its order.
    std::vector<CaptureInput> (*list)();
    // Whether the input name (as -d takes it) can be opened, with the
    // kFormat* bits of the rates it records as they are; false, with
    // last_error saying why, when it cannot.
    bool (*probe)(const char* name, uint32_t* formats);
    // Opens the input name (null: the default device, as it is) for mono
    // 8-bit at rate; a named input through the system's converter, so any
    // rate and format will do. True on success.
    bool (*open)(const char* name, int32_t rate);
    // The open input's name as the user knows it.
    std::string (*open_name)();
    // Recording runs from now on.
    void (*start)();
    // Clears the flags and appends buffer to the device's queue.
    void (*add_buffer)(CaptureBuffer* buffer);
    // Sleeps until the queued buffer is done, the device can fill no more
    // (it failed or stopped) or timeout_ms passes; true when it is done.
    bool (*wait_buffer)(CaptureBuffer* buffer, int timeout_ms);
    // Recording stops.
    void (*stop)();
    // Hands back every queued buffer (marked done); afterwards the device touches none.
    void (*reset)();
    // Releases the device.
    void (*close)();
    // Why the device failed, when the backend knows; may be null.
    const char* (*last_error)();
};

// The backend this build was made with.
const CaptureDevice& capture_platform();
// The sound hardware the backend captures through, as the help names it ("ALSA").
const char* sound_hardware_name();
// Why a capture cannot start when the backend finds no input at all, in the system's own terms.
const char* no_input_message();
// The capture library this build uses and its version, for --version ("ALSA 1.2.8"); empty when none.
std::string capture_library_version();
