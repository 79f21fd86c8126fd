#pragma once
#include <cstdint>

#include "platform/failure.h"

#include "sources/sample_frames.h"
#include "sources/wav_format.h"

// What -c asks of a recording of several channels, for the recordings read
// through libsndfile: the channel taken, as the WAV reader takes it, and the
// levels that tell a silent channel read while another carries the tape.

// Sets layout's channel (or its mix) for a recording of channels channels as
// choice asks (a number from 1, kChannelRight or kChannelMix); a recording of
// one channel gives it whatever was chosen, unless a number names another.
// The refusal, when the recording has no such channel; what names the
// recording in it ("FLAC file").
Failure choose_channel(int32_t choice, int32_t channels, const char* what, SampleFrameLayout& layout);

// The largest 8-bit levels seen, up to kSignalLevel, on the channel read
// and, in a recording of more than one read one channel at a time, on each
// other channel: other_channel is the loudest of them.
struct ChannelLevels {
    int32_t channel = 0;         // the channel read, from 0
    int32_t other_channel = -1;  // the loudest other channel so far (at first the first), from 0; -1 when none
    int used_peak = 0;
    int other_peak = 0;                  // other_channel's
    int other_peaks[kMaxChannels] = {};  // each channel's but the one read

    // Starts over for the channels of layout.
    void start(const SampleFrameLayout& layout);
    // Follows one block: count frames as read, and the samples the channel read gave.
    void follow(const SampleFrameLayout& layout, const uint8_t* frames, const uint8_t* samples, int32_t count);
    // True when the channel read stayed silent while the other carried a signal.
    bool other_carries_signal() const;
};
