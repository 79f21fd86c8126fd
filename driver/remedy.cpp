#include "driver/remedy.h"

#include "decoder/cycles.h"
#include "driver/startup_objects.h"

namespace {
// Peaks, in 8-bit steps, that tell silence from a signal.
constexpr int kSilentBelow = 4;
constexpr int kSignalFrom = 16;
}  // namespace

std::string no_block_remedy()
{
    if (current_source == &wav_source && wav_source.used_channel_peak < kSilentBelow &&
        wav_source.other_channel_peak >= kSignalFrom)
        return "Its left channel is silent while its right one carries a signal: the tape is on the right channel.";
    if (current_source == &raw_source)
        return "It was read as raw " + std::string(raw_source.is_signed ? "signed" : "unsigned") +
               " 8-bit samples at " + std::to_string(raw_source.get_sample_rate()) +
               " per second; if it was recorded otherwise, give its rate with -f and its sample form with -t.";
    if (cycles.measure_cycle == measure_cycle_peak)
        return "Try -l s: the default cycle measure, peak to peak, is easily misled by noise and hum.";
    if (current_source == &soundcard_source)
        return "Check the cable and the capture volume, and that the tape plays.";
    return "Check that it is a recording of a tape, neither too quiet nor clipped.";
}
