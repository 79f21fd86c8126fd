// The faults of a worn tape and a tired deck that the synthesiser draws: wow and
// flutter, two heads apart, dropouts, a one-pole low-pass, second-harmonic
// distortion and a drifting offset. Each is checked against what it claims to
// be, measured on the samples, apart from how the renderer draws it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "synth/dropouts.h"
#include "synth/render_tape.h"
#include "synth/renderer.h"
#include "synth/speed_profile.h"
#include "tests/test_decoder.h"

namespace {

constexpr double kPi = std::numbers::pi;

synth::SignalOptions at(int rate)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    return o;
}

// The level of a tone and of its second harmonic, and the mean, over whole cycles.
struct Parts {
    double fundamental, second, mean;
};
Parts parts(const std::vector<float>& s, size_t from, size_t count, double hz, int rate)
{
    double re1 = 0, im1 = 0, re2 = 0, im2 = 0, sum = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double a = 2 * kPi * hz * static_cast<double>(i) / rate;
        re1 += s[i] * std::cos(a);
        im1 += s[i] * std::sin(a);
        re2 += s[i] * std::cos(2 * a);
        im2 += s[i] * std::sin(2 * a);
        sum += s[i];
    }
    const double n = static_cast<double>(count);
    return {2 * std::hypot(re1, im1) / n, 2 * std::hypot(re2, im2) / n, sum / n};
}

TEST(SpeedProfile, TapeTimeIsTheIntegralOfTheSpeedAndInvertsBack)
{
    const synth::SpeedProfile profiles[] = {
        {1.0, 0.06, 0.5, 0.02, 8.0},  // wow with flutter
        {0.8, 0.0, 0.5, 0.03, 20.0},  // slow tape, fast flutter
        {1.2, 0.03, 1.0, 0.0, 8.0},   // fast tape, wow alone
    };
    for (const synth::SpeedProfile& p : profiles) {
        SCOPED_TRACE(testing::Message() << p.speed << " " << p.wow_depth << " " << p.flutter_depth);
        // The midpoint rule over steps of 10 us.
        double integral = 0;
        const double step = 1e-5;
        for (int i = 0; i < 300000; ++i) {
            const double t = (i + 0.5) * step;
            integral += p.speed_at(t) * step;
            if (i % 10000 == 9999) {
                const double end = (i + 1) * step;
                ASSERT_NEAR(p.tape_seconds(end), integral, 1e-9) << end;
                ASSERT_NEAR(p.recording_seconds(integral, end * 0.8), end, 1e-9);
            }
        }
        // The speed swings as far as it says, either way.
        double least = 10, most = 0;
        for (double t = 0; t < 4; t += 1e-4) {
            least = std::min(least, p.speed_at(t));
            most = std::max(most, p.speed_at(t));
        }
        EXPECT_NEAR(most, p.speed * (1 + p.wow_depth + p.flutter_depth), 1e-3);
        EXPECT_NEAR(least, p.speed * (1 - p.wow_depth - p.flutter_depth), 1e-3);
    }
}

TEST(PlaybackFaults, CyclesFallWhereTheSpeedsIntegralPutsThem)
{
    // Cycle k of the carrier starts on the tape at k / 2400 s after the first one: in
    // the recording, where the integral of the speed reaches that.
    struct Case {
        int rate;
        double speed, wow, wow_hz, flutter, flutter_hz;
    } cases[] = {
        {48000, 1.0, 0.06, 0.5, 0.02, 8},  // the wow and flutter of a worn deck
        {44100, 1.0, 0.0, 0.5, 0.03, 20},  // fast flutter
        {22050, 0.8, 0.0, 0.5, 0.03, 1},   // slow tape, slow flutter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, flutter " << c.flutter << " at " << c.flutter_hz);
        synth::SignalOptions o = at(c.rate);
        o.speed = c.speed;
        o.wow_depth = c.wow;
        o.wow_hz = c.wow_hz;
        o.flutter_depth = c.flutter;
        o.flutter_hz = c.flutter_hz;
        synth::Renderer r(o);
        r.silence(0.25);
        const int cycles = 2400 * 2;
        r.carrier(cycles);
        const synth::SpeedProfile p = synth::speed_profile(o);
        const double tape_start = p.tape_seconds(0.25);
        const std::vector<size_t> starts = synth_test::rising_crossings(r.samples(), 0.0f);
        ASSERT_EQ(starts.size(), static_cast<size_t>(cycles));
        for (int k = 0; k < cycles; ++k) {
            const double t = p.recording_seconds(tape_start + k / 2400.0, 0.25) * c.rate;
            // The first sample past the start, or the one on it.
            ASSERT_NEAR(static_cast<double>(starts[static_cast<size_t>(k)]), std::floor(t) + 1, 1.0) << "cycle " << k;
        }
        EXPECT_NEAR(r.seconds(), p.recording_seconds(tape_start + cycles / 2400.0, 0.25), 1e-9);
    }
}

TEST(PlaybackFaults, TwoHeadsApartGiveTheMeanOfTheToneAndItselfLate)
{
    // 0.25 ms at 48000 Hz is 12 samples: the tone 12 samples late is known exactly.
    const std::vector<uint8_t> bytes = {0x2A, 0x00, 0xFF, 0x5A};
    synth::SignalOptions o = at(48000);
    synth::Renderer plain(o);
    plain.carrier(20);
    plain.bytes(bytes);
    o.channel_delay_ms = 0.25;
    synth::Renderer apart(o);
    apart.carrier(20);
    apart.bytes(bytes);
    const std::vector<float>& x = plain.samples();
    const std::vector<float>& y = apart.samples();
    ASSERT_EQ(x.size(), y.size());
    for (size_t n = 0; n < x.size(); ++n) {
        const double late = n >= 12 ? x[n - 12] : 0.0;
        ASSERT_NEAR(y[n], (x[n] + late) / 2, 1e-6) << n;
    }
}

// Dropouts of one length and depth, and of lengths and depths drawn from ranges.
TEST(PlaybackFaults, DropoutsSinkTheToneWhereTheyAreListed)
{
    struct Case {
        double ms, ms_to, db, db_to;
    };
    for (const Case c : {Case{20, 0, -40, 0}, Case{5, 30, -40, -10}}) {
        SCOPED_TRACE(c.ms_to);
        constexpr int kRate = 8000;
        synth::SignalOptions o = at(kRate);
        o.amplitude = 0.5;
        o.dropout_rate = 30;  // a mean gap of 2 s
        o.dropout_ms = c.ms;
        o.dropout_ms_to = c.ms_to;
        o.dropout_db = c.db;
        o.dropout_db_to = c.db_to;
        o.dropout_seed = 7;
        synth::Renderer r(o);
        r.carrier(2400 * 30);
        const std::vector<float>& s = r.samples();
        const std::vector<synth::Dropout> list = synth::dropouts_of(o).before(r.seconds());
        ASSERT_GE(list.size(), 10u);
        std::set<double> lengths, floors;
        for (size_t i = 0; i < list.size(); ++i) {
            const double gap = list[i].start - (i ? list[i - 1].start : 0.0);
            EXPECT_GE(gap, 1.0 - 1e-9);
            EXPECT_LE(gap, 3.0 + 1e-9);
            EXPECT_GE(list[i].length, c.ms / 1000 - 1e-12);
            EXPECT_LE(list[i].length, std::max(c.ms, c.ms_to) / 1000 + 1e-12);
            EXPECT_GE(list[i].floor, std::pow(10.0, c.db / 20) - 1e-12);
            EXPECT_LE(list[i].floor, std::pow(10.0, (c.db_to < 0 ? c.db_to : c.db) / 20) + 1e-12);
            lengths.insert(list[i].length);
            floors.insert(list[i].floor);
        }
        // Drawn from the ranges when there are ranges, all alike otherwise.
        EXPECT_EQ(lengths.size() > 1, c.ms_to > c.ms);
        EXPECT_EQ(floors.size() > 1, c.db_to < 0);
        // The peak in each millisecond: at the depth well inside a dropout, at the tone's
        // level well outside every one.
        int inside = 0;
        for (size_t from = 0; from + 8 <= s.size(); from += 8) {
            float peak = 0;
            for (size_t i = from; i < from + 8; ++i)
                peak = std::max(peak, std::fabs(s[i]));
            const double t0 = static_cast<double>(from) / kRate, t1 = static_cast<double>(from + 8) / kRate;
            const synth::Dropout* within = nullptr;
            bool near = false;
            for (const synth::Dropout& d : list) {
                if (t0 >= d.start + 0.001 && t1 <= d.start + d.length - 0.001)
                    within = &d;
                near = near || (t1 > d.start - 0.001 && t0 < d.start + d.length + 0.001);
            }
            if (within) {
                ++inside;
                ASSERT_LT(peak, 0.5 * within->floor * 1.01) << t0;
            } else if (!near) {
                ASSERT_GT(peak, 0.4) << t0;
            }
        }
        EXPECT_GE(inside, static_cast<int>(list.size()) * static_cast<int>(c.ms - 3));
    }
    // Another seed, other places.
    const std::vector<synth::Dropout> list = synth::Dropouts(30, 0.02, -40, 7).before(60);
    const std::vector<synth::Dropout> other = synth::Dropouts(30, 0.02, -40, 8).before(60);
    EXPECT_NE(other.front().start, list.front().start);
}

TEST(PlaybackFaults, LowPassesHalveThePowerAtTheirCorner)
{
    for (int order : {2, 4}) {
        SCOPED_TRACE(order);
        synth::LowPass lowpass(900, 44100, order);
        std::vector<float> s;
        for (int n = 0; n < 44100; ++n)
            s.push_back(static_cast<float>(lowpass.step(std::sin(2 * kPi * 900 * n / 44100))));
        EXPECT_NEAR(parts(s, 22050, 22050, 900, 44100).fundamental, std::sqrt(0.5), 0.01);
        // An octave and a third above, the slope tells the order: 6 dB an octave for each.
        s.clear();
        synth::LowPass again(900, 44100, order);
        for (int n = 0; n < 44100; ++n)
            s.push_back(static_cast<float>(again.step(std::sin(2 * kPi * 2400 * n / 44100))));
        EXPECT_NEAR(parts(s, 22050, 22050, 2400, 44100).fundamental,
                    1 / std::sqrt(1 + std::pow(2400.0 / 900, 2 * order)), 0.003);
    }

    for (double corner : {400.0, 1200.0}) {
        SCOPED_TRACE(corner);
        synth::OnePole pole(corner, 44100);
        std::vector<float> s;
        for (int n = 0; n < 44100; ++n)
            s.push_back(static_cast<float>(pole.step(std::sin(2 * kPi * corner * n / 44100))));
        // A whole number of cycles, after the first half second.
        EXPECT_NEAR(parts(s, 22050, 22050, corner, 44100).fundamental, std::sqrt(0.5), 0.01);
    }
}

TEST(PlaybackFaults, SecondHarmonicAndDriftAreAsLarge)
{
    synth::SignalOptions o = at(48000);
    o.amplitude = 0.5;
    o.second_harmonic = 0.1;
    o.drift = 0.2;
    o.drift_hz = 0.25;
    synth::Renderer r(o);
    for (int i = 0; i < 2400; ++i)
        r.bit(false);  // two seconds of 1200 Hz
    const std::vector<float>& s = r.samples();
    // Each 40-sample cycle: the harmonic at a tenth of the tone, the mean where the drift is.
    for (size_t from = 0; from + 40 <= s.size(); from += 4000) {
        const Parts p = parts(s, from, 40, 1200, 48000);
        EXPECT_NEAR(p.fundamental, 0.5, 0.005) << from;
        EXPECT_NEAR(p.second, 0.05, 0.002) << from;
        const double middle = (static_cast<double>(from) + 19.5) / 48000;
        EXPECT_NEAR(p.mean, 0.2 * std::sin(2 * kPi * 0.25 * middle), 0.002) << from;
    }
}

TEST(PlaybackFaults, BlockSpansSayWhereEachBlockLies)
{
    const std::vector<synth::Block> blocks =
        synth::layout_tape({{"A", 0, 0, std::vector<uint8_t>(300, 7)}, {"B", 0, 0, {1, 2}}});
    synth::SignalOptions o = at(48000);
    o.flutter_depth = 0.03;
    for (double flutter : {0.0, 0.03}) {
        SCOPED_TRACE(flutter);
        o.flutter_depth = flutter;
        std::vector<synth::BlockSpan> spans;
        const std::vector<float> s = synth::render_tape(blocks, o, &spans);
        ASSERT_EQ(spans.size(), blocks.size());
        // A block's frames span ten bit cells each, of tape.
        const synth::SpeedProfile p = synth::speed_profile(o);
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_NEAR(p.tape_seconds(spans[i].end) - p.tape_seconds(spans[i].start),
                        blocks[i].bytes.size() * 10 / 1200.0, 1e-9);
            EXPECT_LT(spans[i].end * 48000, static_cast<double>(s.size()));
        }
        // The first starts after the lead silence and the first carrier.
        EXPECT_NEAR(p.tape_seconds(spans[0].start) - p.tape_seconds(o.lead_silence_seconds),
                    o.first_carrier_cycles / 2400.0, 1e-9);
    }
}

}  // namespace
