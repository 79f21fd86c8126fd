#include "sources/channel_choice.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "sources/input_level.h"
#include "sources/wav_file_source.h"

namespace {
// The largest distance from the centre line among count signed samples.
int peak_level(const uint8_t* samples, int32_t count)
{
    int peak = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int sample = static_cast<int8_t>(samples[i]);
        peak = std::max(peak, sample < 0 ? -sample : sample);
    }
    return peak;
}
}  // namespace

Failure choose_channel(int32_t choice, int32_t channels, const char* what, SampleFrameLayout& layout)
{
    layout.channels = channels;
    layout.mix = choice == kChannelMix && channels > 1;
    layout.channel = 0;
    if (choice == kChannelRight && channels > 1) {
        layout.channel = 1;
    } else if (choice > channels) {
        return judged_failure(std::string(what) + " has " + std::to_string(channels) + " channel" +
                              (channels == 1 ? "" : "s") + "; there is no channel " + std::to_string(choice) +
                              " to take with -c");
    } else if (choice >= 1) {
        layout.channel = choice - 1;
    }
    return {};
}

void ChannelLevels::start(const SampleFrameLayout& layout)
{
    channel = layout.channel;
    other_channel = layout.channels > 1 && !layout.mix ? (layout.channel == 0 ? 1 : 0) : -1;
    used_peak = other_peak = 0;
    std::fill(std::begin(other_peaks), std::end(other_peaks), 0);
}

void ChannelLevels::follow(const SampleFrameLayout& layout, const uint8_t* frames, const uint8_t* samples,
                           int32_t count)
{
    // Once the channel read carries a signal the levels say nothing more.
    if (used_peak >= kSignalLevel)
        return;
    used_peak = std::max(used_peak, peak_level(samples, count));
    if (other_channel < 0 || other_peak >= kSignalLevel)
        return;
    // A glimpse of each block of every other channel is enough to tell a signal from silence.
    constexpr int32_t kGlimpse = 4096;
    uint8_t other[kGlimpse];
    const int32_t looked_at = std::min(count, kGlimpse);
    for (int32_t c = 0; c < layout.channels && c < static_cast<int32_t>(kMaxChannels); ++c) {
        if (c == channel)
            continue;
        SampleFrameLayout other_layout = layout;
        other_layout.channel = c;
        reduce_sample_frames(other_layout, frames, looked_at, other);
        other_peaks[c] = std::max(other_peaks[c], peak_level(other, looked_at));
        // The loudest other channel is the one to name; the first on a tie.
        if (other_peaks[c] > other_peak) {
            other_peak = other_peaks[c];
            other_channel = c;
        }
    }
}

bool ChannelLevels::other_carries_signal() const
{
    return other_channel >= 0 && used_peak < kSilentBelow && other_peak >= kSignalLevel;
}
