#include "sources/input_level.h"

#include <cmath>
#include <cstring>

namespace {
// Samples taken side by side: a fixed count the compiler turns into one vector step.
constexpr uint32_t kLanes = 16;
}  // namespace

InputLevel input_level(const uint8_t* samples, uint32_t count)
{
    if (count == 0)
        return {0, 0};
    // The lowest and highest byte give the peak.
    uint8_t lows[kLanes];
    uint8_t highs[kLanes];
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        lows[lane] = 0xFF;
        highs[lane] = 0x00;
    }
    uint32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        // Taken into a block of their own first, so that no store to the lanes may change them.
        uint8_t block[kLanes];
        std::memcpy(block, samples + i, kLanes);
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            lows[lane] = block[lane] < lows[lane] ? block[lane] : lows[lane];
            highs[lane] = block[lane] > highs[lane] ? block[lane] : highs[lane];
        }
    }
    uint8_t low = 0xFF;
    uint8_t high = 0x00;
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
    if (low == 0x00 || high == 0xFF) {
        for (i = 0; i < count; ++i)
            clipped += samples[i] == 0x00 || samples[i] == 0xFF;
    }
    const int below = kFullScalePeak - low;
    const int above = high - kFullScalePeak;
    return {below > above ? below : above, clipped};
}

double peak_dbfs(int peak)
{
    return 20.0 * std::log10(static_cast<double>(peak) / kFullScalePeak);
}
