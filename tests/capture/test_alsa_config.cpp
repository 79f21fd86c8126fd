/*
 * Builds ALSA configuration text for the capture tests: a pcm_type entry loading the module named
 * by CASSORA_ALSA_TEST_PLUGIN, a "tape" device block holding the TestDevice settings, and, unless
 * told otherwise, a default device leading to it.
 */
#include "tests/capture/test_alsa_config.h"

#include <cstdlib>

std::string test_plugin_path()
{
    const char* path = std::getenv("CASSORA_ALSA_TEST_PLUGIN");
    // An unset variable gives an empty path, which goes into the lib line as is.
    return path ? path : "";
}

std::string test_device_config(const TestDevice& device)
{
    // Silence is written as stall_after_end false, so each of the three behaviours gets its own
    // line.
    const char* after = device.after_end == TestDevice::AfterEnd::Stall        ? "stall_after_end true"
                        : device.after_end == TestDevice::AfterEnd::Disconnect ? "disconnect_after_end true"
                                                                               : "stall_after_end false";
    std::string text = "pcm_type.cassoratest { lib \"" + test_plugin_path() + "\" }\n";
    text += "pcm.tape {\n  type cassoratest\n  file \"" + device.file + "\"\n  rates [ " + device.rates +
            " ]\n  realtime " + (device.realtime ? "true" : "false") + "\n  " + after + "\n  format \"" +
            device.format + "\"\n  channels " + std::to_string(device.channels) + "\n";
    // A zero max_period, a false eager and an empty description write no line at all.
    if (device.max_period)
        text += "  max_period " + std::to_string(device.max_period) + "\n";
    if (device.eager)
        text += "  eager true\n";
    if (!device.description.empty())
        text += "  hint { description \"" + device.description + "\" }\n";
    text += "}\n";
    if (!device.is_default)
        return text;
    // The "!" makes this default replace any other default definition rather than merge with it.
    if (device.behind_plug)
        text += "pcm.!default { type plug slave.pcm \"tape\" }\n";
    else
        text += "pcm.!default \"tape\"\n";
    return text;
}

std::string null_device_config()
{
    return "pcm.!default { type null }\n";
}
