#include "synth/dropouts.h"

#include <cmath>
#include <numbers>

namespace synth {
namespace {

// splitmix64, as the noise draws its bits.
double uniform(uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// 0 to 1 along an edge of kDropoutEdgeSeconds centred on 0.
double edge(double t)
{
    const double half = kDropoutEdgeSeconds / 2;
    if (t <= -half)
        return 0.0;
    if (t >= half)
        return 1.0;
    return (1.0 - std::cos(std::numbers::pi * (t + half) / kDropoutEdgeSeconds)) / 2;
}

}  // namespace

Dropouts::Dropouts(double rate, double length, double depth_db, uint64_t seed)
    : mean_gap_(rate > 0.0 ? 60.0 / rate : 0.0),
      length_(length),
      floor_(std::pow(10.0, depth_db / 20.0)),
      seed_(seed),
      state_(seed)
{
    if (mean_gap_ > 0.0)
        current_ = make(0.0, state_);
}

Dropout Dropouts::make(double previous_start, uint64_t& state) const
{
    // A dropout and its edges never reach into the next one.
    const double gap = mean_gap_ * (0.5 + uniform(state));
    const double least = length_ + 2 * kDropoutEdgeSeconds;
    return {previous_start + (gap > least ? gap : least), length_};
}

double Dropouts::gain(double t)
{
    if (mean_gap_ <= 0.0)
        return 1.0;
    while (t > current_.start + current_.length + kDropoutEdgeSeconds)
        current_ = make(current_.start, state_);
    // Down at the start, up again at the end.
    const double down = edge(t - current_.start) * (1.0 - edge(t - current_.start - current_.length));
    return 1.0 - (1.0 - floor_) * down;
}

std::vector<Dropout> Dropouts::before(double t) const
{
    std::vector<Dropout> all;
    if (mean_gap_ <= 0.0)
        return all;
    uint64_t state = seed_;
    for (Dropout d = make(0.0, state); d.start < t; d = make(d.start, state))
        all.push_back(d);
    return all;
}

}  // namespace synth
