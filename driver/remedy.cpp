#include "driver/remedy.h"

#include "decoder/cycles.h"
#include "driver/startup_objects.h"
#include "sources/input_level.h"

namespace {
// A channel, from 0, as people name it, and as -c takes it.
std::string channel_name(int32_t channel)
{
    return channel == 0 ? "left channel" : channel == 1 ? "right channel" : "channel " + std::to_string(channel + 1);
}

std::string channel_option(int32_t channel)
{
    return channel == 0 ? "l" : channel == 1 ? "r" : std::to_string(channel + 1);
}

std::string other_channel_advice(int32_t silent, int32_t other)
{
    return "Its " + channel_name(silent) + " is silent while its " + channel_name(other) +
           " carries a signal: try -c " + channel_option(other) + ".";
}
}  // namespace

std::string no_block_remedy()
{
    if (current_source == &wav_source && wav_source.other_channel >= 0 && wav_source.used_channel_peak < kSilentBelow &&
        wav_source.other_channel_peak >= kSignalLevel)
        return other_channel_advice(wav_source.layout.channel, wav_source.other_channel);
    if (current_source == &sndfile_source && sndfile_source.levels.other_carries_signal())
        return other_channel_advice(sndfile_source.levels.channel, sndfile_source.levels.other_channel);
    if (current_source == &raw_source)
        return "It was read as raw " + std::string(raw_source.is_signed ? "signed" : "unsigned") +
               " 8-bit samples at " + std::to_string(raw_source.get_sample_rate()) +
               " per second; if it was recorded otherwise, give its rate with -f and its sample form with -t.";
    if (cycles.measure_cycle == measure_cycle_peak)
        return "Try -l f, or -l s: the default cycle measure, peak to peak, is easily misled by noise and hum, "
               "and -l f reads the most hiss.";
    if (cycles.measure_cycle == measure_cycle_sign)
        return "Try -l f: it reads through hiss and hum that the zero-crossing measure cannot.";
    if (current_source == &soundcard_source)
        return "Check the cable and the capture volume, and that the tape plays.";
    return "Check that it is a recording of a tape, neither too quiet nor clipped.";
}
