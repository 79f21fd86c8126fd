/*
 * LowPass cascades one or two biquad low-pass sections with the Butterworth Q values, each run in
 * transposed direct form II; OnePole is a single exponential smoother.
 */
#include "synth/lowpass.h"

#include <cmath>
#include <numbers>

namespace synth {

// count_ is 1 only for order 2; any other order gets two sections.
LowPass::LowPass(double corner_hz, double rate, int order) : count_(order == 2 ? 1 : 2)
{
    // The two pole pairs of a fourth-order Butterworth: Q = 1 / (2 cos(pi/8)) and 1 / (2 cos(3pi/8));
    // the one of a second-order one: Q = 1 / sqrt(2).
    const double qs[2] = {count_ == 1 ? std::sqrt(0.5) : 1.0 / (2.0 * std::cos(std::numbers::pi / 8)),
                          1.0 / (2.0 * std::cos(3 * std::numbers::pi / 8))};
    // The corner in radians per sample: 1000 Hz at a rate of 48000 gives about 0.131.
    const double w0 = 2.0 * std::numbers::pi * corner_hz / rate;
    const double cos_w0 = std::cos(w0);
    for (int i = 0; i < count_; ++i) {
        const double alpha = std::sin(w0) / (2.0 * qs[i]);
        const double a0 = 1.0 + alpha;
        Section& s = sections_[i];
        s.b0 = (1.0 - cos_w0) / 2.0 / a0;
        s.b1 = (1.0 - cos_w0) / a0;
        s.b2 = s.b0;
        s.a1 = -2.0 * cos_w0 / a0;
        s.a2 = (1.0 - alpha) / a0;
    }
}

double LowPass::step(double x)
{
    for (int i = 0; i < count_; ++i) {
        Section& s = sections_[i];
        // The output uses z1 left by the previous sample, and z1 and z2 are then updated for the
        // next, so state carries from call to call.
        const double y = s.b0 * x + s.z1;
        s.z1 = s.b1 * x - s.a1 * y + s.z2;
        s.z2 = s.b2 * x - s.a2 * y;
        x = y;
    }
    return x;
}

}  // namespace synth

namespace synth {

// share is 1 - e^(-2π fc / rate): 1000 Hz at 48000 gives about 0.123 of the gap closed each
// sample.
OnePole::OnePole(double corner_hz, double rate) : share_(1.0 - std::exp(-2.0 * std::numbers::pi * corner_hz / rate)) {}

double OnePole::step(double x)
{
    y_ += share_ * (x - y_);
    return y_;
}

}  // namespace synth
