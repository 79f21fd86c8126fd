// Sound input on Windows through the wave input functions of winmm: a thin
// pass-through to waveIn*, on the default device (WAVE_MAPPER), or on a
// device named with -d by its number or its name, through the wave mapper
// so that it converts what the device cannot record as it is.
//
// The reader waits for CaptureBuffer::flags, but winmm marks a finished
// buffer only in its own WAVEHDR. So the device is opened with a callback
// function: winmm calls it (on a thread of its own) once it has filled a
// buffer, after writing the samples, and the callback does a release store of
// kBufferDone into the CaptureBuffer the header belongs to, then sets an event
// that wakes the reader; the reader's acquire load then sees the samples. The
// callback calls no waveIn function (not allowed there) and only enters a
// critical section and sets an event (both allowed); the critical section
// keeps it from touching any buffer once reset has handed them all back.
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/capture_device.h"

namespace {
// The soundcard source queues two buffers; a few spare headers cost nothing.
constexpr int kHeaders = 4;

struct HeaderSlot {
    CaptureBuffer* owner = nullptr;  // null: the slot is free
    WAVEHDR header{};
    bool prepared = false;
};

struct WaveIn {
    HWAVEIN handle = nullptr;
    HeaderSlot slots[kHeaders];
    // Guards the owners against the callback; set up once, never deleted.
    CRITICAL_SECTION guard;
    // Set (auto-reset) whenever a buffer is marked done; made with the guard, never closed.
    HANDLE filled = nullptr;
    bool guard_ready = false;
    // The last failure as text, or empty.
    char error[256] = "";
    std::string open_name;  // the device open, as -d list names it
};
WaveIn wave_in;

void ensure_guard()
{
    if (!wave_in.guard_ready) {
        InitializeCriticalSection(&wave_in.guard);
        wave_in.filled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        wave_in.guard_ready = true;
    }
}

// Records why a waveIn function failed; true when it did.
bool failed(const char* function, MMRESULT result)
{
    if (result == MMSYSERR_NOERROR)
        return false;
    char text[MAXERRORLENGTH] = "";
    if (waveInGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR || text[0] == '\0')
        std::snprintf(text, sizeof text, "error %u", static_cast<unsigned>(result));
    std::snprintf(wave_in.error, sizeof wave_in.error, "%s failed: %s", function, text);
    return true;
}

void CALLBACK on_wave_in(HWAVEIN, UINT message, DWORD_PTR, DWORD_PTR param1, DWORD_PTR)
{
    if (message != WIM_DATA)
        return;
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    EnterCriticalSection(&wave_in.guard);
    for (HeaderSlot& slot : wave_in.slots) {
        if (slot.owner && &slot.header == header) {
            slot.owner->flags.store(kBufferDone, std::memory_order_release);
            break;
        }
    }
    LeaveCriticalSection(&wave_in.guard);
    if (wave_in.filled)
        SetEvent(wave_in.filled);
}

int device_count()
{
    return static_cast<int>(waveInGetNumDevs());
}

uint32_t device_formats(int id)
{
    WAVEINCAPSA caps{};
    if (waveInGetDevCapsA(static_cast<UINT_PTR>(id), &caps, sizeof caps) != MMSYSERR_NOERROR)
        return 0;
    uint32_t formats = 0;
    if (caps.dwFormats & WAVE_FORMAT_4M08)
        formats |= kFormat44kMono8;
    if (caps.dwFormats & WAVE_FORMAT_2M08)
        formats |= kFormat22kMono8;
    return formats;
}

// The name of device id (or WAVE_MAPPER), or empty when it cannot be asked.
std::string device_name(UINT_PTR id)
{
    WAVEINCAPSA caps{};
    if (waveInGetDevCapsA(id, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return "";
    return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
}

std::vector<CaptureInput> list()
{
    std::vector<CaptureInput> inputs;
    const int count = device_count();
    for (int id = 0; id < count; ++id)
        inputs.push_back({std::to_string(id), device_name(static_cast<UINT_PTR>(id))});
    return inputs;
}

// The device that name stands for: its number as -d list shows it, or its
// name in any case; -1, with the reason recorded, when there is none.
int device_id(const char* name)
{
    const int count = device_count();
    char* end = nullptr;
    const long number = std::strtol(name, &end, 10);
    if (*name >= '0' && *name <= '9' && *end == '\0' && number < count)
        return static_cast<int>(number);
    for (int id = 0; id < count; ++id)
        if (_stricmp(device_name(static_cast<UINT_PTR>(id)).c_str(), name) == 0)
            return id;
    if (count == 0)
        std::snprintf(wave_in.error, sizeof wave_in.error, "there is no wave input device");
    else if (count == 1)
        std::snprintf(wave_in.error, sizeof wave_in.error, "the one wave input device is number 0");
    else
        std::snprintf(wave_in.error, sizeof wave_in.error, "the wave input devices are numbered 0 to %d", count - 1);
    return -1;
}

bool probe(const char* name, uint32_t* formats)
{
    wave_in.error[0] = '\0';
    const int id = device_id(name);
    if (id < 0)
        return false;
    *formats = device_formats(id);
    return true;
}

bool open(const char* name, int32_t rate)
{
    ensure_guard();
    wave_in.error[0] = '\0';
    const int id = name ? device_id(name) : -1;
    if (name && id < 0)
        return false;
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate);
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    format.cbSize = 0;
    HWAVEIN handle = nullptr;
    const auto callback = reinterpret_cast<DWORD_PTR>(on_wave_in);
    // A named device goes through the mapper, which converts rate and format where it cannot.
    const UINT device = name ? static_cast<UINT>(id) : WAVE_MAPPER;
    const DWORD flags = CALLBACK_FUNCTION | (name ? WAVE_MAPPED : 0);
    if (failed("waveInOpen", waveInOpen(&handle, device, &format, callback, 0, flags)))
        return false;
    wave_in.handle = handle;
    wave_in.open_name = device_name(name ? static_cast<UINT_PTR>(id) : WAVE_MAPPER);
    if (wave_in.open_name.empty())
        wave_in.open_name = name ? name : "the default wave input";
    return true;
}

std::string open_name()
{
    return wave_in.open_name;
}

void start()
{
    failed("waveInStart", waveInStart(wave_in.handle));
}

// The slot of buffer, taking a free one the first time; null when all are taken.
HeaderSlot* slot_for(CaptureBuffer* buffer)
{
    HeaderSlot* free_slot = nullptr;
    for (HeaderSlot& slot : wave_in.slots) {
        if (slot.owner == buffer)
            return &slot;
        if (!slot.owner && !free_slot)
            free_slot = &slot;
    }
    if (free_slot) {
        EnterCriticalSection(&wave_in.guard);
        free_slot->owner = buffer;
        LeaveCriticalSection(&wave_in.guard);
    }
    return free_slot;
}

void add_buffer(CaptureBuffer* buffer)
{
    // Cleared before winmm can possibly finish the buffer and the callback mark it.
    buffer->flags.store(kBufferQueued, std::memory_order_release);
    HeaderSlot* slot = slot_for(buffer);
    if (!slot) {
        std::snprintf(wave_in.error, sizeof wave_in.error, "waveInAddBuffer failed: more than %d buffers", kHeaders);
        return;
    }
    WAVEHDR& header = slot->header;
    if (!slot->prepared) {
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(buffer->data);
        header.dwBufferLength = buffer->length;
        if (failed("waveInPrepareHeader", waveInPrepareHeader(wave_in.handle, &header, sizeof header)))
            return;
        slot->prepared = true;
    }
    header.dwBytesRecorded = 0;
    // A buffer that is not queued never comes back done; the reader's wait then reports this error.
    failed("waveInAddBuffer", waveInAddBuffer(wave_in.handle, &header, sizeof header));
}

bool wait_buffer(CaptureBuffer* buffer, int timeout_ms)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
    for (;;) {
        // The flag is stored before the event is set, so a store this load misses wakes the wait below.
        if (buffer->flags.load(std::memory_order_acquire) & kBufferDone)
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        if (!wave_in.filled) {  // no event could be made: look again in a while
            Sleep(deadline - now < 10 ? static_cast<DWORD>(deadline - now) : 10);
            continue;
        }
        // Set for an earlier buffer, the event only brings one more look.
        WaitForSingleObject(wave_in.filled, static_cast<DWORD>(deadline - now));
    }
}

void stop()
{
    failed("waveInStop", waveInStop(wave_in.handle));
}

void reset()
{
    // Every queued header comes back marked done (through the callback too).
    failed("waveInReset", waveInReset(wave_in.handle));
    EnterCriticalSection(&wave_in.guard);
    for (HeaderSlot& slot : wave_in.slots) {
        if (slot.owner) {
            slot.owner->flags.store(kBufferDone, std::memory_order_release);
            slot.owner = nullptr;
        }
    }
    LeaveCriticalSection(&wave_in.guard);
    if (wave_in.filled)
        SetEvent(wave_in.filled);
    // From here on the callback touches no buffer.
    for (HeaderSlot& slot : wave_in.slots) {
        if (slot.prepared) {
            failed("waveInUnprepareHeader", waveInUnprepareHeader(wave_in.handle, &slot.header, sizeof slot.header));
            slot.prepared = false;
        }
    }
}

void close()
{
    failed("waveInClose", waveInClose(wave_in.handle));
    wave_in.handle = nullptr;
}

const char* last_error()
{
    return wave_in.error[0] ? wave_in.error : nullptr;
}
}  // namespace

const CaptureDevice& capture_platform()
{
    static const CaptureDevice device{device_count, device_formats, list, probe, open,  open_name, start,
                                      add_buffer,   wait_buffer,    stop, reset, close, last_error};
    return device;
}

const char* sound_hardware_name()
{
    return "Windows";
}

std::string capture_library_version()
{
    return "";
}

const char* no_input_message()
{
    return "No wave input devices installed";
}
