#pragma once
#include <cstdint>

// How loud a stretch of signed 8-bit samples is: for the level meter of a
// capture, the map's level line and telling a silent recording.

// The largest distance of a sample from the centre line, 0 to 128.
constexpr int kFullScalePeak = 128;
// Below this peak the input is silent: -30 dBFS. The capture's meter and the
// no-block remedy's "silent channel" agree on it.
constexpr int kSilentBelow = 4;

struct InputLevel {
    int peak;          // 0 to kFullScalePeak
    uint32_t clipped;  // samples at either end of the range
    int lowest;        // the lowest sample (127 of no samples)
    int highest;       // the highest (-128 of no samples)
};

// The level of count samples.
InputLevel input_level(const int8_t* samples, uint32_t count);
// peak in decibels below full scale: 0 for a full-scale peak, negative below.
double peak_dbfs(int peak);
