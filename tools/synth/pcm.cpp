#include "synth/pcm.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

// Clamping in double before the cast keeps the conversion defined for any input.
double scaled(double x, double scale)
{
    if (std::isnan(x))
        return 0.0;
    return std::clamp(std::round(x * scale), -scale, scale);
}

}  // namespace

uint8_t to_unsigned8(float x)
{
    return static_cast<uint8_t>(scaled(x, 127.0) + 128.0);
}

int16_t to_signed16(float x)
{
    return static_cast<int16_t>(to_signed(x, 16));
}

int32_t to_signed(double x, int bits)
{
    return static_cast<int32_t>(scaled(x, std::ldexp(1.0, bits - 1) - 1.0));
}

}  // namespace synth
