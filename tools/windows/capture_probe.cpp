// Test helper for the Windows stage: what the capture backend of this build
// sees of the machine's sound input, one line per fact:
//   devices N
//   device I formats F      (F: kFormat* bits, 1 = 44.1 kHz, 2 = 22.05 kHz mono 8-bit)
// With the word "names": what winmm itself names the wave input devices,
// asked directly, one "I NAME" line each (what -d list must show).
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cstring>

#include "platform/capture_device.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "names") == 0) {
        const UINT count = waveInGetNumDevs();
        for (UINT id = 0; id < count; ++id) {
            WAVEINCAPSA caps{};
            if (waveInGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR)
                std::printf("%u %.*s\n", id, static_cast<int>(sizeof caps.szPname), caps.szPname);
        }
        return 0;
    }
    const CaptureDevice& device = capture_platform();
    const int count = device.device_count();
    std::printf("devices %d\n", count);
    for (int id = 0; id < count; ++id)
        std::printf("device %d formats %u\n", id, static_cast<unsigned>(device.device_formats(id)));
    return 0;
}
