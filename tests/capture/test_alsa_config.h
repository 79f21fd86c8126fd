#pragma once
#include <string>

// ALSA configurations for the capture tests, which point ALSA_CONFIG_PATH at
// them so that the machine's own configuration plays no part.

// How the test device behaves; see alsa_test_plugin.cpp.
struct TestDevice {
    std::string file;                   // the samples it plays
    std::string rates = "44100 22050";  // offered rates, space-separated; may be empty
    bool realtime = true;
    enum class AfterEnd { Silence, Stall, Disconnect } after_end = AfterEnd::Silence;
    bool behind_plug = false;   // reached through ALSA's plug converter
    std::string format = "U8";  // the one sample format offered: U8 or S16_LE
    int channels = 1;
    std::string description;  // what ALSA's list of devices says of it; empty: it is not listed
    bool is_default = true;   // false: only its own name, "tape", leads to it
    int max_period = 0;       // the longest period it allows, in frames; 0: no limit of its own
    bool eager = false;       // ready to read whenever it holds a frame, whatever avail_min says
};

// The path of the test device's module, from CASSORA_ALSA_TEST_PLUGIN; empty when unset.
std::string test_plugin_path();
// A configuration with the test device, as "tape", and (unless it says otherwise) as the default capture device.
std::string test_device_config(const TestDevice& device);
// A configuration whose default device is ALSA's null device.
std::string null_device_config();
