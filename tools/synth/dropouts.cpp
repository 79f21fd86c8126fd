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
    : Dropouts(rate, length, length, depth_db, depth_db, seed)
{
}

Dropouts::Dropouts(double rate, double shortest, double longest, double deepest_db, double shallowest_db, uint64_t seed)
    : mean_gap_(rate > 0.0 ? 60.0 / rate : 0.0),
      shortest_(shortest),
      longest_(longest > shortest ? longest : shortest),
      deepest_db_(deepest_db),
      shallowest_db_(shallowest_db > deepest_db ? shallowest_db : deepest_db),
      seed_(seed),
      state_(seed)
{
    if (mean_gap_ > 0.0)
        current_ = make(0.0, state_);
}

Dropout Dropouts::make(double previous_start, uint64_t& state) const
{
    // A dropout and its edges never reach into the next one. Lengths and
    // depths draw numbers only when they vary: fixed ones fall where they always did.
    const double gap = mean_gap_ * (0.5 + uniform(state));
    const double length = longest_ > shortest_ ? shortest_ + (longest_ - shortest_) * uniform(state) : shortest_;
    const double db =
        shallowest_db_ > deepest_db_ ? deepest_db_ + (shallowest_db_ - deepest_db_) * uniform(state) : deepest_db_;
    const double least = length + 2 * kDropoutEdgeSeconds;
    return {previous_start + (gap > least ? gap : least), length, std::pow(10.0, db / 20.0)};
}

double Dropouts::gain(double t)
{
    if (mean_gap_ <= 0.0)
        return 1.0;
    while (t > current_.start + current_.length + kDropoutEdgeSeconds)
        current_ = make(current_.start, state_);
    // Down at the start, up again at the end.
    const double down = edge(t - current_.start) * (1.0 - edge(t - current_.start - current_.length));
    return 1.0 - (1.0 - current_.floor) * down;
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
