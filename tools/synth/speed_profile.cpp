#include "synth/speed_profile.h"

#include <cmath>
#include <numbers>

namespace synth {
namespace {

// The integral of depth sin(2 pi hz t) from 0 to t.
double swing(double depth, double hz, double t)
{
    if (depth == 0.0 || hz == 0.0)
        return 0.0;
    const double w = 2.0 * std::numbers::pi * hz;
    return depth * (1.0 - std::cos(w * t)) / w;
}

}  // namespace

double SpeedProfile::speed_at(double t) const
{
    const double w = 2.0 * std::numbers::pi;
    return speed * (1.0 + wow_depth * std::sin(w * wow_hz * t) + flutter_depth * std::sin(w * flutter_hz * t));
}

double SpeedProfile::tape_seconds(double t) const
{
    return speed * (t + swing(wow_depth, wow_hz, t) + swing(flutter_depth, flutter_hz, t));
}

double SpeedProfile::recording_seconds(double tape, double start) const
{
    // Newton's method: the integral rises steeply and smoothly, so a few steps reach
    // the last bits of a double.
    double t = start;
    for (int i = 0; i < 30; ++i) {
        const double step = (tape - tape_seconds(t)) / speed_at(t);
        t += step;
        if (std::fabs(step) < 1e-15 * (1.0 + std::fabs(t)))
            break;
    }
    return t;
}

}  // namespace synth
