// Builds without a sound input backend: no device, so a capture is refused
// with the usual "no devices" message.
#include "platform/capture_device.h"

namespace {
int no_devices()
{
    return 0;
}
uint32_t no_formats(int)
{
    return 0;
}
std::vector<CaptureInput> no_inputs()
{
    return {};
}
bool no_probe(const char*, uint32_t*)
{
    return false;
}
bool refuse(const char*, int32_t)
{
    return false;
}
std::string no_name()
{
    return "";
}
void nothing() {}
void ignore_buffer(CaptureBuffer*) {}
// Nothing fills a buffer here: there is nothing to wait for.
bool no_wait(CaptureBuffer* buffer, int)
{
    return buffer->flags.load(std::memory_order_acquire) & kBufferDone;
}
const char* why()
{
    return "this build has no sound input support";
}
}  // namespace

const CaptureDevice& capture_platform()
{
    static const CaptureDevice device{no_devices,    no_formats, no_inputs, no_probe, refuse,  no_name, nothing,
                                      ignore_buffer, no_wait,    nothing,   nothing,  nothing, why};
    return device;
}

const char* sound_hardware_name()
{
    return "No";
}

std::string capture_library_version()
{
    return "";
}

const char* no_input_message()
{
    return "No sound input found";
}
