// Builds without a sound input backend: no device, so a capture is refused
// with the usual "no devices" message.
#include "sources/capture_device.h"

namespace {
int no_devices()
{
    return 0;
}
uint32_t no_formats(int)
{
    return 0;
}
bool refuse(int32_t)
{
    return false;
}
void nothing() {}
void ignore_buffer(CaptureBuffer*) {}
const char* why()
{
    return "this build has no sound input support";
}
}  // namespace

const CaptureDevice& capture_platform()
{
    static const CaptureDevice device{no_devices, no_formats, refuse,  nothing, ignore_buffer,
                                      nothing,    nothing,    nothing, why};
    return device;
}

const char* sound_hardware_name()
{
    return "No";
}
