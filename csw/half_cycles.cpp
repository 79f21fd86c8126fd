#include "csw/half_cycles.h"

#include <algorithm>

#include "decoder/plain_trig.h"

namespace {
// The low-pass's corner: above the high tone with room for a fast tape or a
// loader's own faster tones, below most of the hiss; at low rates a share of
// the rate, short of the filter's limit. A rate too low for a corner above
// the high tone of a fast tape holds little hiss to filter out: there is none.
constexpr double kCornerHz = 4000;
constexpr double kMostCornerShare = 0.4;
constexpr double kLeastCornerHz = 3000;
constexpr double kSquareRootOfTwo = 1.4142135623730951;  // 1/Q of a Butterworth section
// The centre is the mean of the last tens of milliseconds: tens of cycles of
// either tone, which move it by no more than a hundredth of their level.
constexpr double kCentreSeconds = 0.01;
// How far past the centre a crossing must go, in 8-bit steps: a dropout 40 dB
// down still crosses by more, while rounding about a flat level does not.
constexpr double kLeastCrossing = 0.1;
}  // namespace

HalfCycleFinder::HalfCycleFinder(int32_t rate)
{
    const double samples_per_second = std::max<int32_t>(rate, 1);
    const double corner = std::min(kCornerHz, kMostCornerShare * samples_per_second);
    centre_step_ = 1 / (kCentreSeconds * samples_per_second);
    if (corner < kLeastCornerHz) {
        b0_ = 1;
        b1_ = b2_ = a1_ = a2_ = 0;
        return;
    }
    // The bilinear transform of a Butterworth low-pass, with the maths
    // library left out (plain_trig.h): every platform writes the same pulses.
    const double angle = kPi * corner / samples_per_second;
    const double k = plain_sin(angle) / plain_cos(angle);
    const double norm = 1 / (1 + k * kSquareRootOfTwo + k * k);
    b0_ = k * k * norm;
    b1_ = 2 * b0_;
    b2_ = b0_;
    a1_ = 2 * (k * k - 1) * norm;
    a2_ = (1 - k * kSquareRootOfTwo + k * k) * norm;
}

void HalfCycleFinder::take(const int8_t* samples, size_t count, std::vector<HalfCycle>& out)
{
    for (size_t i = 0; i < count; ++i, ++position_) {
        const double in = samples[i];
        const double x = b0_ * in + state1_;
        state1_ = b1_ * in - a1_ * x + state2_;
        state2_ = b2_ * in - a2_ * x;
        centre_ += (x - centre_) * centre_step_;
        if (!begun_) {
            begun_ = true;
            high_ = x >= centre_;
            continue;
        }
        const bool beyond = high_ ? x < centre_ : x >= centre_;
        if (!beyond) {
            crossed_ = false;
            continue;
        }
        if (!crossed_) {
            crossed_ = true;
            crossing_ = position_;
        }
        if (high_ ? x < centre_ - kLeastCrossing : x >= centre_ + kLeastCrossing) {
            out.push_back({crossing_ - edge_, high_});
            edge_ = crossing_;
            high_ = !high_;
            crossed_ = false;
        }
    }
}

void HalfCycleFinder::finish(std::vector<HalfCycle>& out)
{
    if (position_ > edge_)
        out.push_back({position_ - edge_, high_});
    edge_ = position_;
}
