/*
 * Each stretch of signal, silence or a single tone cycle, becomes a Piece in fractional sample
 * positions. add fills the whole samples that fall inside it and keeps recent pieces for the
 * delayed second head, and push applies gain, fade, filters, distortion, offsets, noise and
 * clipping to each sample, in that order. With wow or flutter, cycle lays down a fixed length of
 * tape and asks the speed profile when it ends. take hands over the samples and resets time, tape
 * position, pieces, dropouts and filters; the noise generator and cells_per_bit_ carry on.
 */
#include "synth/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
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

Renderer::Renderer(const SignalOptions& o)
    : o_(o),
      profile_(speed_profile(o)),
      noise_(o.seed),
      dropouts_(dropouts_of(o)),
      delay_(o.channel_delay_ms / 1000.0 * o.sample_rate)
{
    validate(o_);
    // A corner of 0 leaves that filter out.
    if (o_.lowpass_hz > 0.0)
        lowpass_.emplace(o_.lowpass_hz, o_.sample_rate, o_.lowpass_order);
    if (o_.pole_hz > 0.0)
        pole_.emplace(o_.pole_hz, o_.sample_rate);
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
    for (int cell = 0; cell < cells_per_bit_; ++cell) {
        if (one) {
            cycle(kHighHz);
            cycle(kHighHz);
        } else {
            cycle(kLowHz);
        }
    }
}

void Renderer::set_baud(int baud)
{
    if (baud != 1200 && baud != 300)
        throw std::invalid_argument("baud must be 1200 or 300");
    cells_per_bit_ = 1200 / baud;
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
    tape_ = 0.0;
    pieces_.clear();
    dropouts_ = dropouts_of(o_);
    if (lowpass_)
        lowpass_.emplace(o_.lowpass_hz, o_.sample_rate, o_.lowpass_order);
    if (pole_)
        pole_.emplace(o_.pole_hz, o_.sample_rate);
    return std::exchange(samples_, {});
}

void Renderer::cycle(double frequency)
{
    if (!profile_.varies()) {
        // At constant speed a cycle lasts sample_rate / (frequency × speed) samples: 44100 at 2400
        // Hz and speed 1 gives 18.375, so successive cycles cover 18 or 19 whole positions.
        span_of(o_.sample_rate / (frequency * o_.speed), true);
        return;
    }
    // A cycle's length of tape; the recording time it takes follows from the speed.
    const double rate = o_.sample_rate;
    const double length = rate / frequency;
    // The profile maps the tape position at the cycle's end back to a recording time, starting
    // from time_, and that time in samples becomes the piece's end.
    const double end = profile_.recording_seconds((tape_ + length) / rate, time_ / rate) * rate;
    add({time_, end, length, tape_, true});
    tape_ += length;
}

// Fills every sample position n with time_ <= n < time_ + length; samples_.size() is
// always the first position at or after time_.
void Renderer::span_of(double length, bool tone)
{
    add({time_, time_ + length, length, tape_, tone});
    if (profile_.varies())
        tape_ = profile_.tape_seconds(time_ / o_.sample_rate) * o_.sample_rate;
}

void Renderer::add(const Piece& p)
{
    pieces_.push_back(p);
    // Drops pieces that ended before the delayed read point, always keeping at least one.
    while (pieces_.size() > 1 && pieces_.front().end < p.start - delay_)
        pieces_.pop_front();
    // Starts at the first whole position not yet filled, so a piece shorter than a sample may add
    // nothing and the next piece fills that position.
    for (double n = static_cast<double>(samples_.size()); n < p.end; n += 1.0) {
        double w = wave_at(p, n);
        if (delay_ > 0.0)
            w = (w + wave_at(n - delay_)) / 2;
        push(w);
    }
    time_ = p.end;
}

double Renderer::wave_at(const Piece& p, double n) const
{
    if (!p.tone)
        return 0.0;
    const double into =
        profile_.varies() ? profile_.tape_seconds(n / o_.sample_rate) * o_.sample_rate - p.tape_start : n - p.start;
    return wave(o_.shape, std::fmod(into / p.length + o_.phase_degrees / 360.0, 1.0));
}

double Renderer::wave_at(double n) const
{
    // Newest first: the latest piece that starts at or before n.
    for (auto p = pieces_.rbegin(); p != pieces_.rend(); ++p)
        if (p->start <= n)
            return wave_at(*p, n);
    return 0.0;  // before the recording began
}

void Renderer::push(double w)
{
    const double seconds = static_cast<double>(samples_.size()) / o_.sample_rate;
    double tone = o_.amplitude * (o_.invert ? -w : w);
    // Sample times only ever grow, as Dropouts::gain requires.
    tone *= dropouts_.gain(seconds);
    if (o_.fade_depth > 0.0)
        tone *= 1.0 - o_.fade_depth * (1.0 - std::cos(2.0 * std::numbers::pi * o_.fade_hz * seconds)) / 2.0;
    if (lowpass_)
        tone = lowpass_->step(tone);
    if (pole_)
        tone = pole_->step(tone);
    if (o_.second_harmonic > 0.0 && o_.amplitude > 0.0) {
        // x + 2h x^2 / a turns a sine of peak a into one with a second harmonic of h a;
        // its mean, h a, is taken out again.
        tone += o_.second_harmonic * (2.0 * tone * tone / o_.amplitude - o_.amplitude);
    }
    double v = tone + o_.dc_offset;
    if (o_.drift > 0.0)
        v += o_.drift * std::sin(2.0 * std::numbers::pi * o_.drift_hz * seconds);
    if (o_.hum > 0.0)
        v += o_.hum * std::sin(2.0 * std::numbers::pi * o_.hum_hz * seconds);
    if (o_.noise > 0.0)
        v += o_.noise * noise_.next();
    // validate keeps clip in (0, 1], so every sample lies in [-1, 1].
    samples_.push_back(static_cast<float>(std::clamp(v, -o_.clip, o_.clip)));
}

}  // namespace synth
