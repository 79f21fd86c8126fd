#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "decoder/cycles.h"
#include "decoder/filtered_measure.h"
#include "decoder/frames.h"
#include "decoder/plain_trig.h"
#include "decoder/tone_templates.h"
#include "tests/support/tape_maker.h"

namespace {

// How the tests draw a signal at rate: sine cycles from the upward crossing
// at 0.6 of full scale, on a tape running at speed, with seeded noise of this
// standard deviation in sample units.
synth::SignalOptions test_signal(int32_t rate, double speed = 1, double noise = 0)
{
    synth::SignalOptions signal;
    signal.sample_rate = rate;
    signal.speed = speed;
    signal.amplitude = 76.0 / 127;
    signal.noise = noise / 127;
    return signal;
}

DrawnSignal drawn(int32_t rate, double speed = 1, double noise = 0)
{
    return DrawnSignal(test_signal(rate, speed, noise));
}

// The measure fed as a decoder feeds it, one cycle length asked for at a
// time: the input's end is told once the samples run out, and every sample
// after it reads -1.
struct FilteredFeed {
    FilteredFeed(const int8_t* data, size_t n, int32_t rate, int32_t period)
        : samples(data), count(n), bit_period(period)
    {
        filtered_measure_set_up(filtered, rate);
    }
    // True once every sample was taken.
    bool at_end() const { return pos >= count; }
    // The next cycle length.
    int32_t measure_cycle()
    {
        if (filtered.queued) {
            const int32_t queued = filtered.queued;
            filtered.queued = 0;
            return queued;
        }
        int64_t length = 0;
        for (;;) {
            if (!ended && at_end()) {
                ended = true;
                if (end_cycle_filtered(filtered, length))
                    return clamp_length(length);
            }
            ++samples_read;
            if (measure_cycle_filtered(filtered, ended ? int8_t{-1} : samples[pos++], ended, bit_period, length))
                return clamp_length(length);
        }
    }

    FilteredMeasure filtered;
    const int8_t* samples;
    size_t count;
    int32_t bit_period;
    size_t pos = 0;
    size_t samples_read = 0;  // every sample taken, also past the end
    bool ended = false;
};

// Every length the feed's measure hands out until the input ends, but the
// last, which the end cut short.
std::vector<int32_t> measure_all(FilteredFeed& feed)
{
    std::vector<int32_t> lengths;
    while (!feed.at_end())
        lengths.push_back(feed.measure_cycle());
    lengths.pop_back();
    return lengths;
}

// The same for samples read from the start.
std::vector<int32_t> measure_all(const std::vector<int8_t>& samples, int32_t rate, int32_t bit_period)
{
    FilteredFeed feed(samples.data(), samples.size(), rate, bit_period);
    return measure_all(feed);
}

// The bits the frame decoder reads in the lengths, as decode_bit does.
std::string bits_of(const std::vector<int32_t>& lengths, int32_t bit_period)
{
    std::string bits;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const bool one = std::abs(lengths[i] - (bit_period >> 1)) <= 2;
        bits += one ? '1' : '0';
        i += one;
    }
    return bits;
}

int32_t calibrated(int32_t rate)
{
    return static_cast<int32_t>(static_cast<double>(kBitCellSeconds) * rate);
}

constexpr int kLeadBits = 60;
constexpr int kFramedBits = 70;

// Carrier (lead bits of it), seven bytes whose bits change in every way, carrier.
DrawnSignal test_tape(const synth::SignalOptions& signal, int lead = kLeadBits)
{
    DrawnSignal tape(signal);
    tape.carrier(lead);
    for (uint8_t byte : {0x2A, 0x00, 0xFF, 0x5A, 0x81, 0x3C, 0xE7})
        tape.frame(byte);
    tape.carrier(40);
    return tape;
}

DrawnSignal test_tape(int32_t rate, double speed = 1, double noise = 0, int lead = kLeadBits)
{
    return test_tape(test_signal(rate, speed, noise), lead);
}

// The frames must come out bit for bit, between carrier that may have lost a
// few cells at either end (the window filling, the input ending).
void expect_frames_read(const DrawnSignal& tape, const std::string& got)
{
    const size_t at = got.find('0');
    ASSERT_NE(at, std::string::npos) << got;
    EXPECT_GE(at, size_t{kLeadBits - 8}) << "carrier lost at the start: " << got;
    EXPECT_EQ(got.substr(at, kFramedBits), tape.bits().substr(kLeadBits, kFramedBits));
    const std::string after = got.substr(std::min(got.size(), at + kFramedBits));
    EXPECT_EQ(after.find('0'), std::string::npos) << "trailing carrier read as " << after;
    EXPECT_GE(after.size(), 30u) << "trailing carrier lost";
}

TEST(FilteredMeasure, ReadsEveryBitAtEveryRate)
{
    struct Case {
        int32_t rate;
        double speed;
        double noise;
    } cases[] = {
        {11025, 1, 0},      // the lowest rate: no decimation, 9 samples a cell
        {22050, 1, 0},      //
        {44100, 1, 0},      //
        {48000, 1, 0},      // a whole 40 samples a cell
        {96000, 1, 0},      // decimated by 10
        {192000, 1, 0},     // decimated by 20
        {16000, 1, 0},      // a rate that fits no other
        {44100, 1.08, 0},   // tape 8 % fast: the carrier's turn sets the clock
        {96000, 0.92, 0},   // and 8 % slow
        {11025, 0.92, 0},   // slow at the lowest rate
        {16000, 0.95, 0},   // and at a rate whose cell is no whole number of samples
        {22050, 1, 25},     // noise at a third of the tone's level
        {44100, 1.05, 32},  // noisier still, on a fast tape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, speed " << c.speed << ", noise " << c.noise);
        const DrawnSignal tape = test_tape(c.rate, c.speed, c.noise);
        const int32_t period = calibrated(c.rate);
        expect_frames_read(tape, bits_of(measure_all(tape.samples(), c.rate, period), period));
    }
}

TEST(FilteredMeasure, ReadsADullRecordingWhoseHighToneComesThroughFarBelowTheLow)
{
    // A second-order low-pass at 900 Hz keeps the low tone 11 dB above the
    // high one, and the low tone rings into the cell after it, so that a 1
    // after a 0 is as unsure as hiss. Bytes of alternating bits are nothing
    // but such cells and 0s after 1s: the measure must still take them for a
    // tone rather than fall silent in the middle of them.
    struct Case {
        int32_t rate;
        double cutoff;
    } cases[] = {
        {22050, 900},  // a few samples a cell
        {44100, 900},  //
        {48000, 900},  //
        {44100, 400},  // duller still
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, low-pass at " << c.cutoff << " Hz");
        synth::SignalOptions signal = test_signal(c.rate);
        signal.lowpass_hz = c.cutoff;
        signal.lowpass_order = 2;
        DrawnSignal tape(signal);
        tape.carrier(kLeadBits);
        const std::vector<uint8_t> bytes = {0x2A, 0x00, 0x55, 0x55, 0xAA, 0x55, 0xAA, 0xAA, 0x55, 0x55, 0x00, 0x55};
        for (uint8_t byte : bytes)
            tape.frame(byte);
        tape.carrier(40);
        const int32_t period = calibrated(c.rate);
        const std::string got = bits_of(measure_all(tape.samples(), c.rate, period), period);
        const size_t at = got.find('0');
        ASSERT_NE(at, std::string::npos) << got;
        EXPECT_EQ(got.substr(at, 10 * bytes.size()), tape.bits().substr(kLeadBits, 10 * bytes.size()));
    }
}

TEST(FilteredMeasure, ReadsHeadsApartThatTurnTheHighToneOverAgainstTheLow)
{
    // Two heads a quarter of a millisecond or so apart, mixed to one channel,
    // turn the high tone over against the low: each change of tone cancels
    // itself for a third of a cell, and the statistic's crossing there lags
    // the boundary by a quarter of a cell and more, and barely moves with the clock.
    struct Case {
        int32_t rate;
        double heads_ms;       // apart
        double phase_degrees;  // where every cycle begins
    } cases[] = {
        {22050, 0.3, 0},     // a few samples a cell
        {44100, 0.25, 180},  // the high tone all but cancelled
        {48000, 0.3, 180},   //
        {44100, 0.3, 90},    // cycles from the crest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, heads " << c.heads_ms << " ms apart, cycles from "
                                        << c.phase_degrees << " degrees");
        synth::SignalOptions signal = test_signal(c.rate);
        signal.channel_delay_ms = c.heads_ms;
        signal.phase_degrees = c.phase_degrees;
        const DrawnSignal tape = test_tape(signal);
        const int32_t period = calibrated(c.rate);
        expect_frames_read(tape, bits_of(measure_all(tape.samples(), c.rate, period), period));
    }
}

TEST(FilteredMeasure, OnlyHeadsApartCountAsTurningTheHighToneOver)
{
    // Where every cycle begins, or the whole recording turned over, moves
    // both tones alike; a dull recording moves them apart by a third of a turn.
    struct Case {
        const char* what;
        void (*fault)(synth::SignalOptions&);
        bool turned_over;
    } cases[] = {
        {"heads 0.3 ms apart", [](synth::SignalOptions& o) { o.channel_delay_ms = 0.3; }, true},
        {"cycles from the upward crossing", [](synth::SignalOptions&) {}, false},
        {"cycles from the crest", [](synth::SignalOptions& o) { o.phase_degrees = 90; }, false},
        {"cycles from the downward crossing", [](synth::SignalOptions& o) { o.phase_degrees = 180; }, false},
        {"cycles from the trough", [](synth::SignalOptions& o) { o.phase_degrees = 270; }, false},
        {"turned over", [](synth::SignalOptions& o) { o.invert = true; }, false},
        {"low-pass at 900 Hz",
         [](synth::SignalOptions& o) {
             o.lowpass_hz = 900;
             o.lowpass_order = 2;
         },
         false},
        {"heads 0.2 ms apart", [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; }, false},
    };
    for (const Case& c : cases) {
        for (int32_t rate : {22050, 48000}) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << rate << " Hz");
            synth::SignalOptions signal = test_signal(rate);
            c.fault(signal);
            const std::vector<int8_t> samples = test_tape(signal).samples();
            FilteredFeed feed(samples.data(), samples.size(), rate, calibrated(rate));
            measure_all(feed);
            EXPECT_EQ(feed.filtered.turned_over, c.turned_over);
        }
    }
}

TEST(FilteredMeasure, ACarrierPutsRightAClockThatHissSetFarOff)
{
    // A search for a carrier's speed made in hiss between blocks can find one
    // far off: hiss through a correlator turns steadily for a cell or two. The
    // next carrier still reads as 1 bits at that speed, but its start bit no
    // longer reads as a 0, so the clock stayed off for the rest of the tape.
    struct Case {
        int32_t rate;
        double clock_speed;
    } cases[] = {
        {48000, 0.74},  // where hiss of 0.08 at 48000 Hz once left it
        {22050, 0.72},  //
        {44100, 1.30},  // far fast
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, clock at speed " << c.clock_speed);
        constexpr int kLead = 200;
        const DrawnSignal tape = test_tape(c.rate, 1, 0, kLead);
        const int32_t period = calibrated(c.rate);
        const std::vector<int8_t> samples = tape.samples();
        FilteredFeed feed(samples.data(), samples.size(), c.rate, period);
        FilteredMeasure& m = feed.filtered;
        m.period = m.cell / c.clock_speed;
        const double bank_step = (kFastestSpeed - kSlowestSpeed) / (kSpeedBanks - 1);
        m.bank = static_cast<int32_t>(std::lround((c.clock_speed - kSlowestSpeed) / bank_step));
        const std::string got = bits_of(measure_all(feed), period);
        const size_t at = got.find("0010101");  // the sync byte's frame
        ASSERT_NE(at, std::string::npos) << got;
        EXPECT_EQ(got.substr(at, kFramedBits), tape.bits().substr(kLead, kFramedBits));
    }
}

TEST(FilteredMeasure, HissBetweenBlocksLeavesTheClockAtTheCarriersSpeed)
{
    // Between blocks no tone is read and the measure searches for a carrier's
    // speed. Hiss through a correlator turns steadily too, a little slower
    // than the speed it was made for: searches in a gap once walked the clock
    // down to the slowest speed, where the next carrier did not even read as
    // a tone.
    for (const int32_t rate : {48000, 44100, 22050}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        DrawnSignal tape = test_tape(rate, 1, 0.19 * 127);
        tape.silence(rate);  // a second's gap
        const std::vector<int8_t> samples = tape.samples();
        FilteredFeed feed(samples.data(), samples.size(), rate, calibrated(rate));
        while (!feed.at_end())
            feed.measure_cycle();
        EXPECT_NEAR(feed.filtered.cell / feed.filtered.period, 1.0, 0.05);
    }
}

TEST(FilteredMeasure, CarrierGivesTheTapeSpeedBeforeTheFirstStartBit)
{
    // The bit clock alone would need many tone changes to learn an off-speed
    // tape, and the bytes after a sync byte may have few.
    for (int32_t rate : {11025, 16000, 22050, 44100, 48000, 96000}) {
        for (double speed : {0.92, 0.95, 1.0, 1.04, 1.08}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, speed " << speed);
            DrawnSignal tape = drawn(rate, speed);
            tape.carrier(200);
            tape.frame(0x2A);
            const std::vector<int8_t> samples = tape.samples();
            FilteredFeed feed(samples.data(), samples.size(), rate, 36);
            // Up to the start bit's length.
            while (feed.measure_cycle() != 36 && !feed.at_end()) {
            }
            ASSERT_FALSE(feed.at_end());
            EXPECT_NEAR(feed.filtered.cell / feed.filtered.period, speed, 0.012);
        }
    }
}

TEST(FilteredMeasure, LengthsFitAnyBitPeriodTheDecoderWasGiven)
{
    const DrawnSignal tape = test_tape(44100);
    // By sample, any period is the sum of two lengths; supplied, anything from 5 up.
    for (int32_t period : {5, 36, 37, 73, 1000}) {
        SCOPED_TRACE(period);
        const std::vector<int32_t> lengths = measure_all(tape.samples(), 44100, period);
        for (int32_t length : lengths)
            ASSERT_TRUE(length == period || length == period >> 1 || length == period - (period >> 1)) << length;
        expect_frames_read(tape, bits_of(lengths, period));
    }
}

TEST(FilteredMeasure, BeforeCalibrationLengthsAreCellsOfTheNominalSpeed)
{
    // 36.75 samples a cell at 44100 Hz: a 1 bit's two lengths are 18 and 18
    // or 19, and the fractions are carried so that the lengths keep time.
    DrawnSignal tape = drawn(44100);
    tape.carrier(400);
    const std::vector<int32_t> lengths = measure_all(tape.samples(), 44100, 0);
    ASSERT_GE(lengths.size(), 600u);
    int64_t total = 0;
    for (size_t i = 0; i < 600; ++i) {
        ASSERT_TRUE(lengths[i] == 18 || lengths[i] == 19) << i << ": " << lengths[i];
        total += lengths[i];
    }
    EXPECT_NEAR(static_cast<double>(total), 300 * 36.75, 1.0);
}

TEST(FilteredMeasure, SilenceReadsAsZeroBits)
{
    // No frame has a 0 stop bit, so silence never passes for data.
    DrawnSignal tape = drawn(22050);
    tape.silence(22050);
    for (int32_t length : measure_all(tape.samples(), 22050, 18))
        ASSERT_EQ(length, 18);
}

TEST(FilteredMeasure, StopsAtTheEndOfTheInput)
{
    // A capture never ends but by at_end: the measure must not read on past
    // it looking for the end of a cell.
    const std::vector<int8_t> samples = test_tape(48000).samples();
    for (size_t cut : {size_t{1}, size_t{100}, size_t{5000}, samples.size()}) {
        SCOPED_TRACE(cut);
        FilteredFeed feed(samples.data(), cut, 48000, 39);
        while (!feed.at_end())
            feed.measure_cycle();
        EXPECT_EQ(feed.samples_read, cut) << "read past the end";
        // Each call after the end reads at most one sample.
        for (int i = 0; i < 5; ++i) {
            const size_t before = feed.samples_read;
            const int32_t length = feed.measure_cycle();
            EXPECT_LE(feed.samples_read, before + 1);
            EXPECT_GE(length, 1);
        }
    }
}

TEST(FilteredMeasure, AnyRateAndAnySamplesGiveLengths)
{
    // Rates that no tape fits in, and samples that are no tape at all: the
    // measure must neither fail nor stall, only hand out lengths.
    std::vector<int8_t> samples(60000);
    uint32_t seed = 5;
    for (size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Stretches of noise, of full-scale square waves and of silence.
        const size_t stretch = i / 7000 % 3;
        samples[i] = stretch == 0   ? static_cast<int8_t>(seed >> 24)
                     : stretch == 1 ? static_cast<int8_t>(i / 3 % 2 ? 127 : -128)
                                    : int8_t{0};
    }
    for (int32_t rate : {INT32_MIN, -5, 0, 1, 2400, 4800, 8000, 1000000, INT32_MAX}) {
        for (int32_t period : {0, 4, 37, INT32_MAX}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, period " << period);
            const std::vector<int32_t> lengths = measure_all(samples, rate, period);
            for (int32_t length : lengths)
                ASSERT_GE(length, 1);
        }
    }
}

TEST(FilteredMeasure, ResetForgetsTheSignal)
{
    const std::vector<int8_t> samples = test_tape(22050).samples();
    const std::vector<int32_t> whole = measure_all(samples, 22050, 18);

    // Half a recording measured, then the decoder reset: the next recording
    // must read as if nothing had come before.
    FilteredFeed feed(samples.data(), samples.size() / 2, 22050, 18);
    while (!feed.at_end())
        feed.measure_cycle();
    filtered_measure_set_up(feed.filtered, 22050);
    feed.count = samples.size();
    feed.pos = 0;
    feed.ended = false;
    std::vector<int32_t> lengths;
    while (!feed.at_end())
        lengths.push_back(feed.measure_cycle());
    lengths.pop_back();
    EXPECT_EQ(lengths, whole);
}

TEST(PlainTrig, MatchesTheMathsLibrary)
{
    for (double x = -60; x < 60; x += 0.0137) {
        ASSERT_NEAR(plain_sin(x), std::sin(x), 1e-13) << x;
        ASSERT_NEAR(plain_cos(x), std::cos(x), 1e-13) << x;
        ASSERT_NEAR(plain_wrap(x), std::remainder(x, 2 * kPi), 1e-12) << x;
    }
    // Every quadrant, the axes, and sizes far apart.
    for (double r : {1e-9, 0.3, 1.0, 250.0}) {
        for (double a = -kPi + 1e-3; a < kPi; a += 0.0071) {
            ASSERT_NEAR(plain_atan2(r * std::sin(a), r * std::cos(a)), std::atan2(std::sin(a), std::cos(a)), 1e-12)
                << r << " " << a;
        }
        EXPECT_NEAR(plain_atan2(0, r), 0, 1e-15);
        EXPECT_NEAR(plain_atan2(r, 0), kPi / 2, 1e-12);
        EXPECT_NEAR(plain_atan2(0, -r), kPi, 1e-12);
        EXPECT_NEAR(plain_atan2(-r, 0), -kPi / 2, 1e-12);
    }
    EXPECT_EQ(plain_atan2(0, 0), 0);
}

// The score of a tone on each correlator pair, as the measure weighs it.
struct Scores {
    double low, high;
};
Scores scores(const ToneTemplates& t, double rate, double hz, double phase, double offset)
{
    double lr = 0, li = 0, hr = 0, hi = 0;
    for (int i = 0; i < t.length; ++i) {
        const double x = offset + (hz > 0 ? std::cos(2 * kPi * hz * i / rate + phase) : 0);
        lr += x * t.taps[i][kLowRe];
        li += x * t.taps[i][kLowIm];
        hr += x * t.taps[i][kHighRe];
        hi += x * t.taps[i][kHighIm];
    }
    return {(lr * lr + li * li) * t.low_weight, (hr * hr + hi * hi) * t.high_weight};
}

TEST(ToneTemplates, EachToneScoresOnItsOwnPairOnly)
{
    for (double rate : {9600.0, 11025.0, 16000.0, 19199.0}) {
        ToneTemplates t;
        make_tone_templates(t, static_cast<int>(rate / kLowToneHz + 0.5), rate);
        for (double phase : {0.0, 1.0, 2.5, 4.0}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, phase " << phase);
            const Scores low = scores(t, rate, kLowToneHz, phase, 0);
            const Scores high = scores(t, rate, kHighToneHz, phase, 0);
            const Scores offset = scores(t, rate, 0, 0, 0.7);
            EXPECT_NEAR(low.low, 1, 0.35);
            EXPECT_NEAR(high.high, 1, 0.35);
            EXPECT_LT(low.high, 1e-20);
            EXPECT_LT(high.low, 1e-20);
            EXPECT_LT(offset.low + offset.high, 1e-20);
        }
    }
}

}  // namespace
