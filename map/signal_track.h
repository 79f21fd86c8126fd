#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// What a recording sounded like along its length, for its map: the input's
// peak and whether carrier tone (or a block) was heard, a tenth of a second
// at a time. Only these two small values per tenth are kept.

// The map's time step: samples are summed up per tenth of a second.
constexpr int32_t kTenthsPerSecond = 10;

class SignalTrack {
public:
    // A track of samples taken at rate (0: none are expected).
    explicit SignalTrack(int32_t rate = 0) : rate_(rate) {}

    // Samples until the next tenth begins: how many take may be given at once for it.
    size_t room() const;
    // Takes count samples, all within one tenth; heard tells whether carrier
    // or a block was heard at the end of them.
    void take(const int8_t* samples, size_t count, bool heard);

    // The peak of each tenth, 0 to 128.
    const std::vector<uint8_t>& peaks() const { return peaks_; }
    // Per tenth: carrier or a block was heard at its end.
    const std::vector<bool>& carrier() const { return carrier_; }
    // The recording's length in seconds, by the samples taken.
    double seconds() const { return rate_ > 0 ? static_cast<double>(samples_) / rate_ : 0.0; }

private:
    int64_t tenth_end(int64_t tenth) const;

    int32_t rate_;
    int64_t samples_ = 0;
    std::vector<uint8_t> peaks_;
    std::vector<bool> carrier_;
};
