#include <gtest/gtest.h>

#include <vector>

#include "decoder/cycles.h"
#include "decoder/decoder.h"
#include "decoder/frames.h"
#include "tests/support/case_names.h"

namespace {

constexpr int32_t kPeriod = 36;
constexpr int32_t kOne = 18;   // each of the two cycles of a 1 bit
constexpr int32_t kZero = 36;  // the one cycle of a 0 bit

// Fills the history from entry 19 downward with the cycles of the given bits
// (0: one long cycle, 1: two short ones), then pads with filler.
void load_bits(CycleHistory& cycles, const std::vector<int>& bits, int32_t filler = 1)
{
    int index = kHistoryLength - 1;
    for (int bit : bits) {
        if (bit) {
            cycles.cycle_history[index--] = kOne;
            cycles.cycle_history[index--] = kOne;
        } else {
            cycles.cycle_history[index--] = kZero;
        }
    }
    while (index >= 0)
        cycles.cycle_history[index--] = filler;
}

// The ten bits of a frame: start, data least significant first, stop.
std::vector<int> frame_bits(int start, uint8_t byte, int stop)
{
    std::vector<int> bits{start};
    for (int i = 0; i < 8; ++i)
        bits.push_back(byte >> i & 1);
    bits.push_back(stop);
    return bits;
}

struct FrameCase {
    const char* what;
    std::vector<int> bits;
    uint8_t long_before;  // long_cycle_seen on entry
    uint8_t byte, flags, error, carrier;
    int32_t start_cycles, frame_cycles;
};

const FrameCase kFrames[] = {
    {"carrier: ten 1 bits", frame_bits(1, 0xFF, 1), 0, 0xFF, 3, 0, 1, 2, 20},
    {"carrier after a long cycle: in error", frame_bits(1, 0xFF, 1), 1, 0xFF, 3, 1, 1, 2, 20},
    {"0xFF with a 0 start bit", frame_bits(0, 0xFF, 1), 0, 0xFF, 2, 0, 0, 1, 19},
    {"sync byte", frame_bits(0, 0x2A, 1), 0, 0x2A, 2, 0, 0, 1, 14},
    {"sync byte after a long cycle", frame_bits(0, 0x2A, 1), 1, 0x2A, 2, 1, 0, 1, 14},
    {"ten 0 bits", frame_bits(0, 0x00, 0), 0, 0x00, 0, 1, 0, 1, 10},
    {"start 1, stop 1, other byte: no error, no carrier", frame_bits(1, 0x5A, 1), 0, 0x5A, 3, 0, 0, 2, 16},
    {"stop bit 0: error", frame_bits(0, 0x81, 0), 0, 0x81, 0, 1, 0, 1, 12},
};

CASSORA_PRINT_ROW_AS_WHAT(FrameCase)

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, DecodesFromEntry19)
{
    const FrameCase& c = GetParam();
    SCOPED_TRACE(c.what);
    FrameState frames;
    CycleHistory cycles;
    frames.bit_period = kPeriod;
    frames.long_cycle_seen = c.long_before;
    load_bits(cycles, c.bits);
    decode_frame(frames, cycles);
    EXPECT_EQ(frames.frame_byte, c.byte);
    EXPECT_EQ(frames.frame_flags, c.flags);
    EXPECT_EQ(frames.frame_error, c.error);
    EXPECT_EQ(frames.carrier_detected, c.carrier);
    EXPECT_EQ(frames.start_bit_cycles, c.start_cycles);
    EXPECT_EQ(frames.frame_cycles, c.frame_cycles);
    EXPECT_EQ(frames.long_cycle_seen, c.long_before) << "sticky, and no long cycle here";
}

INSTANTIATE_TEST_SUITE_P(Table, Frames, ::testing::ValuesIn(kFrames), NamedByWhat());

TEST(Frames, SecondCycleOfAOneBitIsNeverExamined)
{
    FrameState frames;
    CycleHistory cycles;
    frames.bit_period = kPeriod;
    load_bits(cycles, frame_bits(1, 0xFF, 1));
    // The second cycle of every 1 bit sits at an even index: make them all absurd.
    for (int i = 18; i >= 0; i -= 2)
        cycles.cycle_history[i] = 1000;
    decode_frame(frames, cycles);
    EXPECT_EQ(frames.carrier_detected, 1);
    EXPECT_EQ(frames.long_cycle_seen, 0);
    EXPECT_EQ(frames.frame_error, 0);
}

TEST(DecodeBit, ThresholdsFollowThePeriod)
{
    struct Case {
        int32_t period;
        int32_t length;
        int bit;
        uint8_t long_cycle;
    } cases[] = {
        {36, 15, 0, 0},
        {36, 16, 1, 0},
        {36, 18, 1, 0},
        {36, 20, 1, 0},
        {36, 21, 0, 0},  // 1 bits: 16 to 20
        {36, 72, 0, 0},
        {36, 73, 0, 1},  // long: above 72
        {37, 16, 1, 0},
        {37, 20, 1, 0},
        {37, 21, 0, 0},
        {37, 74, 0, 0},
        {37, 75, 0, 1},  // half of 37 is 18
        {9, 1, 0, 0},
        {9, 2, 1, 0},
        {9, 6, 1, 0},
        {9, 7, 0, 0},
        {9, 18, 0, 0},
        {9, 19, 0, 1},
        {0, 2, 1, 1},
        {0, 3, 0, 1},
        {0, 0, 1, 0},                  // no period: all long
        {-5, 100, 0, 1},               // nonsense period: no crash
        {INT32_MAX, INT32_MAX, 0, 0},  // no overflow
    };
    for (const auto& c : cases) {
        FrameState frames;
        CycleHistory cycles;
        frames.bit_period = c.period;
        cycles.cycle_history[10] = c.length;
        const int32_t next = decode_bit(frames, cycles, 10);
        EXPECT_EQ(frames.last_bit, c.bit) << c.period << "/" << c.length;
        EXPECT_EQ(next, c.bit ? 8 : 9) << c.period << "/" << c.length;
        EXPECT_EQ(frames.long_cycle_seen, c.long_cycle) << c.period << "/" << c.length;
    }
}

// A decoder primed and calibrated on samples, as a run begins: the input ends after them.
int32_t calibrated_period(const DecoderSettings& settings, const std::vector<int8_t>& samples, int32_t rate)
{
    Decoder decoder(settings, rate);
    decoder.take(samples.data(), samples.size());
    while (!decoder.finished()) {
        decoder.finish();
        if (decoder.block_ready())
            decoder.take_block();
    }
    return decoder.frames().bit_period;
}

TEST(Calibrate, ByFrequencyUsesTheSinglePrecisionConstant)
{
    struct Case {
        int32_t rate, period;
    } cases[] = {{11025, 9}, {22050, 18}, {44100, 36}, {48000, 39}, {1000000, 832}, {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(bit_period_for_rate(c.rate), c.period) << c.rate;
        EXPECT_EQ(calibrated_period({.calibration_mode = kCalibrateByFrequency}, {}, c.rate), c.period) << c.rate;
    }
}

TEST(Calibrate, BySampleAddsTwoFreshCycles)
{
    // Twenty cycles of 10 samples prime the decoder, then cycles of 18 and 19
    // samples (peak measurer: trough to trough) calibrate it.
    std::vector<int8_t> samples;
    for (int len : {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 18, 19}) {
        for (int i = 0; i < len; ++i)
            samples.push_back(static_cast<int8_t>(i < len / 2 ? i * 10 : (len - i) * 10));
    }
    samples.push_back(0);
    Decoder decoder({.calibration_mode = kCalibrateBySample}, 44100);
    // The trough the first cycle starts from.
    ASSERT_EQ(decoder.take(samples.data() + 1, samples.size() - 1), samples.size() - 1);
    // A rise ends the last cycle; the sample after it says the input goes on.
    const int8_t after[] = {50, 50};
    decoder.take(after, 2);
    EXPECT_EQ(decoder.frames().bit_period, decoder.cycles().cycle_history[0] + decoder.cycles().cycle_history[1]);
    EXPECT_EQ(decoder.frames().bit_period, 37);
}

TEST(Calibrate, SuppliedValueIsKept)
{
    const std::vector<int8_t> samples(2000, 0);
    EXPECT_EQ(calibrated_period({.calibration_mode = kCalibrateSupplied, .bit_period = 123}, samples, 44100), 123);
}

}  // namespace
