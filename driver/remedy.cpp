/*
 * Turns what a run used and saw into one line of advice for when no block was read whole. The
 * checks in no_block_remedy run in a fixed order and the first that fits wins. So a silent channel
 * beside a live one is named before silence in general, and silence before format, raw-form or
 * measure advice.
 */
#include "driver/remedy.h"

#include "sources/input_level.h"
#include "sources/wav_file_source.h"

namespace {
// A channel, from 0, as people name it, and as -c takes it.
std::string channel_name(int32_t channel)
{
    // Counts from 1 past the first two: channel 0 gives "left channel", and channel 2 gives
    // "channel 3".
    return channel == 0 ? "left channel" : channel == 1 ? "right channel" : "channel " + std::to_string(channel + 1);
}

std::string channel_option(int32_t channel)
{
    // The word -c takes for that channel: "l", "r", or the number from 1, so channel 3 (from 0)
    // gives "4".
    return channel == 0 ? "l" : channel == 1 ? "r" : std::to_string(channel + 1);
}

std::string other_channel_advice(int32_t silent, int32_t other)
{
    return "Its " + channel_name(silent) + " is silent while its " + channel_name(other) +
           " carries a signal: try -c " + channel_option(other) + ".";
}
}  // namespace

std::string no_block_remedy(const RemedyFacts& f)
{
    using Input = RemedyFacts::Input;
    // Only a file whose channels are told apart and that has another channel gets here: the
    // channel read stayed below the silent level while the other reached a signal's.
    if (f.input == Input::kChannels && f.other_channel >= 0 && f.used_channel_peak < kSilentBelow &&
        f.other_channel_peak >= kSignalLevel)
        return other_channel_advice(f.channel, f.other_channel);
    if (f.silent && f.input == Input::kSoundCard)
        return "Nothing but silence came in: check the cable and the capture volume, and that the tape plays.";
    if (f.empty && f.input != Input::kSoundCard)
        return "The recording holds no sound at all: it is empty, or cut short before its first sample.";
    if (f.silent)
        return "The recording is silent: no sound of a tape is in it (check that the tape played, and the cable "
               "and the volume when it was recorded).";
    // Tape signal in plenty but not one block: not the level, but a format the blocks are not in.
    if (f.unread_signal)
        return "It holds tape signal that gave no block (named above): a loader's own format or a protected "
               "tape, which is not read as blocks.";
    // Reached only when nothing above fits; the rate and sample form a raw file was read with are
    // then the likeliest cause, so they come before any measure advice.
    if (f.input == Input::kRaw)
        return "It was read as raw " + std::string(f.raw_signed ? "signed" : "unsigned") + " 8-bit samples at " +
               std::to_string(f.raw_rate) +
               " per second; if it was recorded otherwise, give its rate with -f and its sample form with -t.";
    if (!f.every_measure && f.measure == CycleMeasure::kPeak)
        return "Try -l a, the default: the peak-to-peak measure alone is easily misled by noise and hum, "
               "which the filtered measure reads through.";
    if (!f.every_measure && f.measure == CycleMeasure::kSign)
        return "Try -l a, the default: the zero-crossing measure alone cannot read through hiss and hum, "
               "which the filtered measure reads through.";
    if (!f.every_measure)
        return "Try -l a, the default: the peak and sign measures read dull and head-misaligned recordings "
               "that the filtered measure alone cannot.";
    if (f.input == Input::kSoundCard)
        return "Check the cable and the capture volume, and that the tape plays.";
    return "Check that it is a recording of a tape, neither too quiet nor clipped.";
}
