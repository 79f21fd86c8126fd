/*
 * Tests block capture on hand-drawn tapes. Each test draws carrier and frames with HandTape,
 * start() points the decoder's shared state at a memory source holding them, and read_block()
 * fills capture.block_buffer up to capture.block_end, which captured() copies out. The tests check
 * where a capture begins (the 0x2A sync byte, searched for bit by bit), what ends it (carrier, a
 * stop bit of 0, or a cycle over twice the bit period), and that a source ending before any block
 * captures nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decoder/block_capture.h"
#include "decoder/cycles.h"
#include "decoder/frames.h"
#include "driver/module_reset.h"
#include "sources/memory_source.h"
#include "tests/hand_tape.h"

namespace {

// Serves a hand-drawn tape to the decoder, primed and calibrated as the program does.
class BlockReader : public ::testing::Test {
protected:
    void start(const HandTape& tape)
    {
        // The decoder keeps its state in globals, so each start, including each loop pass in the
        // last test, resets them before the next tape is served.
        reset_all_modules();
        // The samples are held in the fixture because source_ reads them through this pointer, so
        // they must outlive the reading.
        samples_ = tape.samples;
        source_.set_samples(samples_.data(), samples_.size(), 9600);
        source_.open(nullptr);
        current_source = &source_;
        cycles.measure_cycle = measure_cycle_sign;
        // The tape's own bit period is supplied, so calibrate() takes it as given rather than
        // measuring it from the carrier.
        frames.calibration_mode = kCalibrateSupplied;
        frames.bit_period = tape.period;
        // Priming and calibrating read from current_source and use the settings above, so they
        // come last.
        prime_decoder();
        calibrate();
    }
    std::vector<uint8_t> captured() const { return std::vector<uint8_t>(capture.block_buffer, capture.block_end); }

    std::vector<int8_t> samples_;
    MemorySource source_;
};

TEST_F(BlockReader, CapturesFromTheSyncByteToTheNextCarrier)
{
    HandTape tape;
    tape.carrier(40);
    tape.frame(0x2A);
    for (uint8_t b : {0x11, 0xFF, 0x00})  // 0xFF with its 0 start bit is data, not carrier
        tape.frame(b);
    tape.carrier(40);
    tape.frame(0x2A);
    tape.frame(0x22);
    tape.carrier(40);
    start(tape);

    read_block();
    EXPECT_EQ(captured(), (std::vector<uint8_t>{0x2A, 0x11, 0xFF, 0x00}));
    EXPECT_EQ(frames.carrier_detected, 1) << "ended on carrier: the next call starts by passing it";
    EXPECT_EQ(frames.frame_error, 0);
    // The first read stopped on carrier, so this one passes it and takes the second block.
    read_block();
    EXPECT_EQ(captured(), (std::vector<uint8_t>{0x2A, 0x22}));
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ(capture.block_buffer[i], 0) << "the longer block before is cleared, offset " << i;
}

TEST_F(BlockReader, FramesBeforeTheSyncBytePassOver)
{
    HandTape tape;
    tape.carrier(40);
    // Frames whose bits hold no 0x2A however they are framed.
    tape.frame(0x00);
    tape.bit(false);  // a stray bit shifts the framing: the search goes bit by bit
    tape.frame(0x01);
    tape.frame(0x2A, false, false);  // a sync frame whose stop bit reads 0 is still taken
    tape.frame(0x44);
    tape.carrier(40);
    start(tape);
    read_block();
    EXPECT_EQ(captured(), (std::vector<uint8_t>{0x2A, 0x44}));
}

TEST_F(BlockReader, FrameErrorEndsTheCaptureAndKeepsWhatCameBefore)
{
    HandTape tape;
    tape.carrier(40);
    tape.frame(0x2A);
    tape.frame(0x01);
    tape.frame(0x02, false, false);  // stop bit 0
    tape.frame(0x03);
    tape.carrier(40);
    start(tape);
    read_block();
    EXPECT_EQ(captured(), (std::vector<uint8_t>{0x2A, 0x01}));
    EXPECT_EQ(frames.frame_error, 1);
}

TEST_F(BlockReader, LongCycleEndsTheCapture)
{
    HandTape tape;
    tape.carrier(40);
    tape.frame(0x2A);
    tape.frame(0x01);
    // Three periods exceed the twice-the-period limit, so the frame ends there and 0x02 is never
    // captured.
    tape.cycle(3 * tape.period);  // longer than twice the bit period
    tape.frame(0x02);
    tape.carrier(40);
    start(tape);
    read_block();
    EXPECT_EQ(captured(), (std::vector<uint8_t>{0x2A, 0x01}));
    EXPECT_EQ(frames.frame_error, 1);
}

TEST_F(BlockReader, SourceEndingBeforeABlockCapturesNothing)
{
    struct Case {
        const char* what;
        int carrier_bits;
    } cases[] = {{"ends during the carrier", 60}, {"ends before any carrier", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandTape tape;
        for (int i = 0; i < 30; ++i)
            tape.frame(0x00);
        tape.carrier(c.carrier_bits);
        start(tape);
        read_block();
        EXPECT_TRUE(captured().empty());
        EXPECT_TRUE(source_.at_end());
    }
}

}  // namespace
