// Test helper for the Windows stage: what the capture backend of this build
// sees of the machine's sound input, one line per fact:
//   devices N
//   device I formats F      (F: kFormat* bits, 1 = 44.1 kHz, 2 = 22.05 kHz mono 8-bit)
#include <cstdio>

#include "sources/capture_device.h"

int main()
{
    const CaptureDevice& device = capture_platform();
    const int count = device.device_count();
    std::printf("devices %d\n", count);
    for (int id = 0; id < count; ++id)
        std::printf("device %d formats %u\n", id, static_cast<unsigned>(device.device_formats(id)));
    return 0;
}
