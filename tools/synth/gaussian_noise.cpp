/*
 * splitmix64 feeds a Box–Muller transform; each call to next either returns the sine half saved by
 * the call before or draws two uniforms, saves the sine half and returns the cosine half.
 */
#include "synth/gaussian_noise.h"

#include <cmath>
#include <numbers>

namespace synth {

GaussianNoise::GaussianNoise(uint64_t seed) : state_(seed) {}

uint64_t GaussianNoise::next_bits()
{
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double GaussianNoise::next()
{
    if (has_spare_) {
        has_spare_ = false;
        return spare_;
    }
    // u1 in (0, 1] keeps the logarithm finite; u2 in [0, 1).
    const double u1 = static_cast<double>((next_bits() >> 11) + 1) * 0x1.0p-53;
    const double u2 = static_cast<double>(next_bits() >> 11) * 0x1.0p-53;
    const double r = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    // Because the spare is kept, a seed's sequence depends only on how many numbers were taken.
    spare_ = r * std::sin(angle);
    has_spare_ = true;
    return r * std::cos(angle);
}

}  // namespace synth
