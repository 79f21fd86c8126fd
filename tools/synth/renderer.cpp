#include "synth/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace synth {
namespace {

constexpr double kLowHz = 1200.0;
constexpr double kHighHz = 2400.0;

// One cycle at phase in [0, 1): a positive half, then a negative half.
double wave(Shape shape, double phase)
{
    if (shape == Shape::Square)
        return phase < 0.5 ? 1.0 : -1.0;
    return std::sin(2.0 * std::numbers::pi * phase);
}

}  // namespace

Renderer::Renderer(const SignalOptions& o) : o_(o), noise_(o.seed)
{
    validate(o_);
    if (o_.lowpass_hz > 0.0)
        lowpass_.emplace(o_.lowpass_hz, o_.sample_rate);
}

void Renderer::silence(double seconds)
{
    span_of(seconds * o_.sample_rate, false);
}

void Renderer::carrier(int cycles)
{
    for (int i = 0; i < cycles; ++i)
        cycle(kHighHz);
}

void Renderer::bit(bool one)
{
    if (one) {
        cycle(kHighHz);
        cycle(kHighHz);
    } else {
        cycle(kLowHz);
    }
}

void Renderer::frame(uint8_t byte)
{
    bit(false);
    for (int i = 0; i < 8; ++i)
        bit(((byte >> i) & 1) != 0);
    bit(true);
}

void Renderer::bytes(std::span<const uint8_t> data)
{
    for (uint8_t b : data)
        frame(b);
}

void Renderer::block(const Block& b, int carrier_cycles_before)
{
    carrier(carrier_cycles_before);
    bytes(b.bytes);
}

std::vector<float> Renderer::take()
{
    time_ = 0.0;
    if (lowpass_)
        lowpass_.emplace(o_.lowpass_hz, o_.sample_rate);
    return std::exchange(samples_, {});
}

void Renderer::cycle(double frequency)
{
    span_of(o_.sample_rate / (frequency * o_.speed), true);
}

// Fills every sample position n with time_ <= n < time_ + length; samples_.size() is
// always the first position at or after time_.
void Renderer::span_of(double length, bool tone)
{
    const double start = time_;
    const double end = time_ + length;
    for (double n = static_cast<double>(samples_.size()); n < end; n += 1.0) {
        push(tone ? wave(o_.shape, std::fmod((n - start) / length + o_.phase_degrees / 360.0, 1.0)) : 0.0);
    }
    time_ = end;
}

void Renderer::push(double w)
{
    const double seconds = static_cast<double>(samples_.size()) / o_.sample_rate;
    double tone = o_.amplitude * (o_.invert ? -w : w);
    if (o_.fade_depth > 0.0)
        tone *= 1.0 - o_.fade_depth * (1.0 - std::cos(2.0 * std::numbers::pi * o_.fade_hz * seconds)) / 2.0;
    if (lowpass_)
        tone = lowpass_->step(tone);
    double v = tone + o_.dc_offset;
    if (o_.hum > 0.0)
        v += o_.hum * std::sin(2.0 * std::numbers::pi * o_.hum_hz * seconds);
    if (o_.noise > 0.0)
        v += o_.noise * noise_.next();
    samples_.push_back(static_cast<float>(std::clamp(v, -o_.clip, o_.clip)));
}

}  // namespace synth
