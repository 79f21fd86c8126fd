/*
 * Reduces samples to a peak and a carrier flag per tenth. A caller asks room() how many samples
 * remain in the current tenth and gives take() at most that many, so each call falls within one
 * tenth.
 */
#include "map/signal_track.h"

#include <algorithm>

#include "sources/input_level.h"

// The first sample of tenth + 1: tenth t holds the samples n with n * 10 / rate == t.
int64_t SignalTrack::tenth_end(int64_t tenth) const
{
    // Rounds up: at 11025 Hz, tenth 0 ends at (11025 + 9) / 10 = 1103.
    return ((tenth + 1) * rate_ + kTenthsPerSecond - 1) / kTenthsPerSecond;
}

size_t SignalTrack::room() const
{
    if (rate_ <= 0)
        return SIZE_MAX;
    // The tenth the next sample falls in; room is the distance to its end.
    const int64_t tenth = samples_ * kTenthsPerSecond / rate_;
    return static_cast<size_t>(tenth_end(tenth) - samples_);
}

void SignalTrack::take(const int8_t* samples, size_t count, bool heard)
{
    if (count == 0 || rate_ <= 0)
        return;
    const auto tenth = static_cast<size_t>(samples_ * kTenthsPerSecond / rate_);
    // Grows both vectors together, and any tenths skipped over keep a zero peak and no carrier.
    if (peaks_.size() <= tenth) {
        peaks_.resize(tenth + 1, 0);
        carrier_.resize(tenth + 1, false);
    }
    const int peak = input_level(samples, static_cast<uint32_t>(count)).peak;
    // Several takes within one tenth keep the largest peak and carrier if any of them heard it.
    peaks_[tenth] = static_cast<uint8_t>(std::max<int>(peaks_[tenth], peak));
    carrier_[tenth] = carrier_[tenth] || heard;
    samples_ += static_cast<int64_t>(count);
}
