#pragma once
#include <atomic>
#include <cstdint>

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
    // Set by the device (release) once the buffer is full; the reader polls it (acquire).
    std::atomic<uint32_t> flags;
};

struct CaptureDevice {
    // Number of capture devices that can be used.
    int (*device_count)();
    // kFormat* bits of device id (0 to count - 1).
    uint32_t (*device_formats)(int id);
    // Opens the default device for mono 8-bit at rate; true on success.
    bool (*open)(int32_t rate);
    // Recording runs from now on.
    void (*start)();
    // Clears the flags and appends buffer to the device's queue.
    void (*add_buffer)(CaptureBuffer* buffer);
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

// The key code of Escape, a stop key.
constexpr int kKeyEscape = 27;

// The console keyboard, whatever standard input is.
struct ConsoleKeys {
    // True when a key is waiting; never blocks. False when there is no console.
    bool (*key_waiting)();
    // Reads one waiting key without echo: its code, or -1.
    int (*read_key)();
};

// The console of this platform.
const ConsoleKeys& console_platform();
