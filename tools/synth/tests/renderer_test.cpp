#include "synth/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <string>

#include "tests/test_decoder.h"

namespace {

synth::SignalOptions options(int rate, synth::Shape shape = synth::Shape::Sine)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.shape = shape;
    return o;
}

std::vector<float> negated(std::vector<float> v)
{
    for (float& x : v)
        x = -x;
    return v;
}

// Cycles at rates that are not multiples of 2400 Hz mix the two nearest whole lengths,
// with no drift: cycle k starts at exactly 1 + k * rate / (2400 * speed) samples (after
// one sample of silence), so its first sample on the rising side is found in whole numbers
// here. Where that start falls exactly on a sample, that sample is the zero crossing
// itself and may count to either side.
TEST(Renderer, CarrierCyclesStartWhereContinuousTimePutsThem)
{
    struct Case {
        int rate;
        int64_t speed_num, speed_den;
        synth::Shape shape;
        bool invert;
    };
    const Case cases[] = {
        {11025, 1, 1, synth::Shape::Sine, false},       // 4.59375 samples a cycle
        {22050, 1, 1, synth::Shape::Square, false},     // 9.1875
        {44100, 1, 1, synth::Shape::Sine, true},        // 18.375, inverted
        {48000, 1, 1, synth::Shape::Square, true},      // exactly 20
        {48000, 105, 100, synth::Shape::Sine, false},   // 19.047..., fast tape
        {44100, 95, 100, synth::Shape::Square, false},  // 19.342..., slow tape
        {8000, 1, 1, synth::Shape::Sine, false},        // 3.333..., a low rate
    };
    const int64_t cycles = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, speed " << c.speed_num << "/" << c.speed_den);
        synth::SignalOptions o = options(c.rate, c.shape);
        o.speed = static_cast<double>(c.speed_num) / static_cast<double>(c.speed_den);
        o.invert = c.invert;
        synth::Renderer r(o);
        r.silence(1.0 / c.rate);  // one sample, so the first cycle's crossing shows
        r.carrier(static_cast<int>(cycles));

        // Start of cycle k, in samples: 1 + k * num / den.
        const int64_t num = c.rate * c.speed_den;
        const int64_t den = 2400 * c.speed_num;
        const std::vector<float> s = c.invert ? negated(r.samples()) : r.samples();
        const std::vector<size_t> starts = synth_test::rising_crossings(s, 0.0f);
        ASSERT_EQ(starts.size(), static_cast<size_t>(cycles));
        for (int64_t k = 0; k < cycles; ++k) {
            const int64_t whole = 1 + k * num / den;
            const bool on_sample = k * num % den == 0;
            // The first sample past the start (the one on it, for a square wave, which is
            // already high there).
            const int64_t want = on_sample && c.shape == synth::Shape::Square ? whole : whole + 1;
            const int64_t got = static_cast<int64_t>(starts[static_cast<size_t>(k)]);
            if (on_sample) {
                ASSERT_TRUE(got == whole || got == whole + 1) << "cycle " << k << " at " << got;
            } else {
                ASSERT_EQ(got, want) << "cycle " << k;
            }
        }
        const int64_t end = 1 + (cycles * num + den - 1) / den;  // samples up to the last end
        EXPECT_EQ(static_cast<int64_t>(r.samples().size()), end);
    }
}

// At 48000 Hz a 1200 Hz cycle is 40 samples and a 2400 Hz one 20, so the cycle lengths
// spell out the bits on tape.
TEST(Renderer, FrameIsStartBitDataLeastSignificantFirstThenStopBit)
{
    struct Case {
        uint8_t byte;
        std::string bits;  // as they go onto tape
    };
    const Case cases[] = {
        {0x00, "0000000001"},  // all data bits 0
        {0x01, "0100000001"},  // lowest bit goes first
        {0x80, "0000000011"},  // highest bit goes last
        {0xA5, "0101001011"},  // mixed
        {0x2A, "0010101001"},  // the sync byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int(c.byte));
        synth::Renderer r(options(48000));
        r.silence(1.0 / 48000);
        r.frame(c.byte);
        r.carrier(1);  // marks where the stop bit ends
        std::vector<size_t> expected;
        for (char b : c.bits) {
            if (b == '0') {
                expected.push_back(40);
            } else {
                expected.insert(expected.end(), {20, 20});
            }
        }
        const std::vector<size_t> starts = synth_test::rising_crossings(r.samples(), 0.0f);
        std::vector<size_t> lengths;
        for (size_t k = 1; k < starts.size(); ++k)
            lengths.push_back(starts[k] - starts[k - 1]);
        EXPECT_EQ(lengths, expected);
    }
}

TEST(Renderer, InvertFlipsEverySample)
{
    for (synth::Shape shape : {synth::Shape::Sine, synth::Shape::Square}) {
        SCOPED_TRACE(shape == synth::Shape::Sine ? "sine" : "square");
        synth::SignalOptions o = options(22050, shape);
        synth::Renderer upright(o);
        o.invert = true;
        synth::Renderer inverted(o);
        for (synth::Renderer* r : {&upright, &inverted}) {
            r->silence(0.01);
            r->carrier(20);
            r->bytes(std::vector<uint8_t>{0x2A, 0x00, 0xFF});
        }
        EXPECT_EQ(inverted.samples(), negated(upright.samples()));
        const auto first =
            std::find_if(upright.samples().begin(), upright.samples().end(), [](float x) { return x != 0.0f; });
        ASSERT_NE(first, upright.samples().end());
        EXPECT_GT(*first, 0.0f) << "a cycle starts going positive";
    }
}

TEST(Renderer, LevelsFollowAmplitudeAndDcOffsetAndClip)
{
    struct Case {
        synth::Shape shape;
        double amplitude, dc;
        double tolerance;  // a sampled sine may miss its peak a little
    };
    const Case cases[] = {
        {synth::Shape::Square, 0.7, 0.0, 0.0},   // defaults
        {synth::Shape::Square, 0.3, -0.4, 0.0},  // quiet, below centre
        {synth::Shape::Sine, 0.5, 0.25, 0.002},  // above centre
        {synth::Shape::Sine, 1.0, 0.0, 0.002},   // full scale
        {synth::Shape::Square, 0.7, 0.6, 0.0},   // peaks clip at +1
        {synth::Shape::Sine, 0.8, -0.5, 0.002},  // troughs clip at -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "amplitude " << c.amplitude << " dc " << c.dc);
        synth::SignalOptions o = options(44100, c.shape);
        o.amplitude = c.amplitude;
        o.dc_offset = c.dc;
        synth::Renderer r(o);
        r.silence(0.01);
        r.carrier(100);
        r.frame(0x55);
        const std::vector<float>& s = r.samples();
        const size_t silent = 441;
        for (size_t i = 0; i < silent; ++i)
            ASSERT_EQ(s[i], static_cast<float>(c.dc)) << i;
        const auto [lo, hi] = std::minmax_element(s.begin(), s.end());
        EXPECT_NEAR(*hi, std::min(1.0, c.dc + c.amplitude), c.tolerance + 1e-6);
        EXPECT_NEAR(*lo, std::max(-1.0, c.dc - c.amplitude), c.tolerance + 1e-6);
        EXPECT_LE(*hi, 1.0f);
        EXPECT_GE(*lo, -1.0f);
    }
}

double mean_of(const std::vector<float>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

double sd_of(const std::vector<float>& v)
{
    const double m = mean_of(v);
    double sum = 0.0;
    for (float x : v)
        sum += (x - m) * (x - m);
    return std::sqrt(sum / static_cast<double>(v.size()));
}

std::vector<float> noisy(double noise, uint64_t seed, bool tone)
{
    synth::SignalOptions o = options(44100);
    o.noise = noise;
    o.seed = seed;
    o.dc_offset = 0.1;
    o.amplitude = 0.5;
    synth::Renderer r(o);
    if (tone) {
        r.carrier(5000);
    } else {
        r.silence(2.0);
    }
    return r.take();
}

TEST(Renderer, NoiseHasTheAskedSpreadAndFollowsTheSeed)
{
    const std::vector<float> hiss = noisy(0.1, 7, false);
    EXPECT_NEAR(mean_of(hiss), 0.1, 0.003);
    EXPECT_NEAR(sd_of(hiss), 0.1, 0.003);
    EXPECT_EQ(hiss, noisy(0.1, 7, false)) << "same seed, same noise";
    EXPECT_NE(hiss, noisy(0.1, 8, false)) << "another seed, other noise";

    // On the tone too, the noise is what the samples gain.
    const std::vector<float> clean = noisy(0.0, 7, true);
    const std::vector<float> dirty = noisy(0.05, 7, true);
    ASSERT_EQ(clean.size(), dirty.size());
    std::vector<float> added(clean.size());
    for (size_t i = 0; i < clean.size(); ++i)
        added[i] = dirty[i] - clean[i];
    EXPECT_NEAR(mean_of(added), 0.0, 0.002);
    EXPECT_NEAR(sd_of(added), 0.05, 0.002);

    const std::vector<float> quiet = noisy(0.0, 7, false);
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float x) { return x == 0.1f; }));
}

TEST(Renderer, SpeedScalesTapeButNotSilence)
{
    for (double speed : {0.95, 1.05}) {
        SCOPED_TRACE(speed);
        synth::SignalOptions o = options(48000);
        o.speed = speed;
        synth::Renderer r(o);
        r.silence(0.25);
        EXPECT_EQ(r.samples().size(), 12000u);
        r.carrier(2400);  // one second of carrier at normal speed
        EXPECT_NEAR(static_cast<double>(r.samples().size()), 12000 + 48000 / speed, 1.0);
    }
}

// Peak of |x| over samples [from, to).
double peak_between(const std::vector<float>& s, size_t from, size_t to)
{
    double peak = 0.0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        peak = std::max(peak, std::fabs(double{s[i]}));
    return peak;
}

TEST(Renderer, HumIsASineOfItsOwnOnTopOfTheSignal)
{
    synth::SignalOptions o = options(8000);
    o.hum = 0.3;
    o.hum_hz = 50;
    synth::Renderer r(o);
    r.silence(0.1);
    const std::vector<float>& s = r.samples();
    ASSERT_EQ(s.size(), 800u);
    for (size_t i = 0; i < s.size(); i += 7) {
        ASSERT_NEAR(s[i], 0.3 * std::sin(2 * std::numbers::pi * 50 * i / 8000.0), 1e-6) << i;
    }
}

TEST(Renderer, FadeDipsTheToneToWhatTheDepthLeaves)
{
    synth::SignalOptions o = options(48000, synth::Shape::Square);
    o.amplitude = 0.5;
    o.fade_depth = 0.8;
    o.fade_hz = 2;  // full level at 0 s and 0.5 s, lowest at 0.25 s
    synth::Renderer r(o);
    r.carrier(2400);  // one second
    const std::vector<float>& s = r.samples();
    EXPECT_NEAR(peak_between(s, 0, 20), 0.5, 0.001);
    EXPECT_NEAR(peak_between(s, 12000 - 10, 12000 + 10), 0.5 * 0.2, 0.001);
    EXPECT_NEAR(peak_between(s, 24000 - 10, 24000 + 10), 0.5, 0.001);
}

TEST(Renderer, ClipCutsEverySampleIncludingNoise)
{
    synth::SignalOptions o = options(44100);
    o.amplitude = 0.9;
    o.noise = 0.1;
    o.clip = 0.4;
    synth::Renderer r(o);
    r.carrier(500);
    const auto [lo, hi] = std::minmax_element(r.samples().begin(), r.samples().end());
    EXPECT_FLOAT_EQ(*hi, 0.4f);
    EXPECT_FLOAT_EQ(*lo, -0.4f);
}

// The low-pass is -3 dB at its corner and falls at 24 dB an octave beyond it.
TEST(Renderer, LowPassFollowsAFourthOrderButterworth)
{
    struct Case {
        double corner_hz;
        bool ones;    // carrier (2400 Hz) or 0 bits (1200 Hz)
        double gain;  // 1 / sqrt(1 + (f / corner)^8)
    };
    const Case cases[] = {
        {2400, true, std::sqrt(0.5)},                 // at the corner
        {2400, false, 1 / std::sqrt(1 + 1 / 256.0)},  // an octave below: nearly untouched
        {1200, true, 1 / std::sqrt(257.0)},           // an octave above
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.corner_hz << " Hz, " << (c.ones ? "carrier" : "0 bits"));
        synth::SignalOptions o = options(48000);
        o.amplitude = 0.5;
        o.lowpass_hz = c.corner_hz;
        synth::Renderer r(o);
        for (int i = 0; i < 400; ++i)
            r.bit(c.ones);
        const size_t n = r.samples().size();
        EXPECT_NEAR(peak_between(r.samples(), n / 2, n), 0.5 * c.gain, 0.002);  // settled
    }
}

TEST(Renderer, TakeStartsAFreshRecording)
{
    synth::Renderer r(options(11025));
    r.carrier(7);
    r.frame(0x42);
    const std::vector<float> first = r.take();
    EXPECT_TRUE(r.samples().empty());
    r.carrier(7);
    r.frame(0x42);
    EXPECT_EQ(r.take(), first);
}

TEST(Renderer, RefusesOptionsOutOfRange)
{
    struct Case {
        const char* what;
        void (*spoil)(synth::SignalOptions&);
    };
    const Case cases[] = {
        {"no rate", [](synth::SignalOptions& o) { o.sample_rate = 0; }},
        {"amplitude over 1", [](synth::SignalOptions& o) { o.amplitude = 1.5; }},
        {"amplitude NaN", [](synth::SignalOptions& o) { o.amplitude = std::nan(""); }},
        {"dc under -1", [](synth::SignalOptions& o) { o.dc_offset = -2; }},
        {"negative noise", [](synth::SignalOptions& o) { o.noise = -0.1; }},
        {"stopped tape", [](synth::SignalOptions& o) { o.speed = 0; }},
        {"negative carrier", [](synth::SignalOptions& o) { o.carrier_cycles = -1; }},
        {"negative lead carrier", [](synth::SignalOptions& o) { o.first_carrier_cycles = -1; }},
        {"negative gap", [](synth::SignalOptions& o) { o.gap_seconds = -0.5; }},
        {"infinite trail", [](synth::SignalOptions& o) { o.trail_silence_seconds = INFINITY; }},
        {"cut block below -1", [](synth::SignalOptions& o) { o.cut_block = -2; }},
        {"fade deeper than silence", [](synth::SignalOptions& o) { o.fade_depth = 1.5; }},
        {"low-pass at the Nyquist frequency", [](synth::SignalOptions& o) { o.lowpass_hz = 22050; }},
        {"negative hum", [](synth::SignalOptions& o) { o.hum = -0.1; }},
        {"clip at 0", [](synth::SignalOptions& o) { o.clip = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synth::SignalOptions o;
        c.spoil(o);
        EXPECT_THROW(synth::Renderer{o}, std::invalid_argument);
    }
    EXPECT_NO_THROW(synth::Renderer{synth::SignalOptions{}});
}

}  // namespace
