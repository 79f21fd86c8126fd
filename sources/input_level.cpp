#include "sources/input_level.h"

#include <cmath>
#include <cstring>

namespace {
// Samples taken side by side: a fixed count the compiler turns into one vector step.
constexpr uint32_t kLanes = 16;
constexpr int8_t kLowest = -128;
constexpr int8_t kHighest = 127;
}  // namespace

InputLevel input_level(const int8_t* samples, uint32_t count)
{
    if (count == 0)
        return {0, 0, kHighest, kLowest};
    // The lowest and highest sample give the peak.
    int8_t lows[kLanes];
    int8_t highs[kLanes];
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        lows[lane] = kHighest;
        highs[lane] = kLowest;
    }
    uint32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        // Taken into a block of their own first, so that no store to the lanes may change them.
        int8_t block[kLanes];
        std::memcpy(block, samples + i, kLanes);
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            lows[lane] = block[lane] < lows[lane] ? block[lane] : lows[lane];
            highs[lane] = block[lane] > highs[lane] ? block[lane] : highs[lane];
        }
    }
    int8_t low = kHighest;
    int8_t high = kLowest;
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        low = lows[lane] < low ? lows[lane] : low;
        high = highs[lane] > high ? highs[lane] : high;
    }
    for (; i < count; ++i) {
        low = samples[i] < low ? samples[i] : low;
        high = samples[i] > high ? samples[i] : high;
    }
    uint32_t clipped = 0;
    // Only an input that reaches an end of the range is counted through again.
    if (low == kLowest || high == kHighest) {
        for (i = 0; i < count; ++i)
            clipped += samples[i] == kLowest || samples[i] == kHighest;
    }
    const int below = -low;
    const int above = high;
    return {below > above ? below : above, clipped, low, high};
}

double peak_dbfs(int peak)
{
    return 20.0 * std::log10(static_cast<double>(peak) / kFullScalePeak);
}
