#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "decoder/decoder.h"
#include "tests/support/tape_maker.h"

namespace {

constexpr int kPeriod = 8;  // samples in a 0 bit's cycle of the drawn tapes

// Serves a hand-drawn tape to a decoder, primed and calibrated as the program does.
class BlockReading : public ::testing::Test {
protected:
    void start(const DrawnSignal& tape)
    {
        samples_ = tape.samples();
        pos_ = 0;
        decoder_ = std::make_unique<Decoder>(DecoderSettings{CycleMeasure::kSign, kCalibrateSupplied, kPeriod}, 9600);
    }
    // Reads the next block: the samples up to its end, or all of them and the
    // input's end when no block comes; the block's bytes, or none.
    void read_block()
    {
        block_ = DecodedBlock{};
        while (pos_ < samples_.size()) {
            pos_ += decoder_->take(samples_.data() + pos_, samples_.size() - pos_);
            if (decoder_->block_ready()) {
                block_ = decoder_->take_block();
                return;
            }
        }
        while (!decoder_->finished()) {
            decoder_->finish();
            if (decoder_->block_ready()) {
                block_ = decoder_->take_block();
                return;
            }
        }
    }
    const std::vector<uint8_t>& bytes_read() const { return block_.bytes; }
    const FrameState& frames() const { return decoder_->frames(); }

    std::vector<int8_t> samples_;
    size_t pos_ = 0;
    std::unique_ptr<Decoder> decoder_;
    DecodedBlock block_;
};

TEST_F(BlockReading, ReadsFromTheSyncByteToTheNextCarrier)
{
    DrawnSignal tape = DrawnSignal::square(kPeriod);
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
    EXPECT_EQ(bytes_read(), (std::vector<uint8_t>{0x2A, 0x11, 0xFF, 0x00}));
    EXPECT_EQ(frames().carrier_detected, 1) << "ended on carrier: the next call starts by passing it";
    EXPECT_EQ(frames().frame_error, 0);
    read_block();
    EXPECT_EQ(bytes_read(), (std::vector<uint8_t>{0x2A, 0x22}));
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ(decoder_->reading_bytes()[i], 0) << "the longer block before is cleared, offset " << i;
}

TEST_F(BlockReading, FramesBeforeTheSyncBytePassOver)
{
    DrawnSignal tape = DrawnSignal::square(kPeriod);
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
    EXPECT_EQ(bytes_read(), (std::vector<uint8_t>{0x2A, 0x44}));
}

TEST_F(BlockReading, FrameErrorEndsTheReadingAndKeepsWhatCameBefore)
{
    DrawnSignal tape = DrawnSignal::square(kPeriod);
    tape.carrier(40);
    tape.frame(0x2A);
    tape.frame(0x01);
    tape.frame(0x02, false, false);  // stop bit 0
    tape.frame(0x03);
    tape.carrier(40);
    start(tape);
    read_block();
    EXPECT_EQ(bytes_read(), (std::vector<uint8_t>{0x2A, 0x01}));
    EXPECT_EQ(frames().frame_error, 1);
}

TEST_F(BlockReading, LongCycleEndsTheReading)
{
    DrawnSignal tape = DrawnSignal::square(kPeriod);
    tape.carrier(40);
    tape.frame(0x2A);
    tape.frame(0x01);
    tape.cycle(3 * kPeriod);  // longer than twice the bit period
    tape.frame(0x02);
    tape.carrier(40);
    start(tape);
    read_block();
    EXPECT_EQ(bytes_read(), (std::vector<uint8_t>{0x2A, 0x01}));
    EXPECT_EQ(frames().frame_error, 1);
}

TEST_F(BlockReading, SourceEndingBeforeABlockReadsNothing)
{
    struct Case {
        const char* what;
        int carrier_bits;
    } cases[] = {{"ends during the carrier", 60}, {"ends before any carrier", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawnSignal tape = DrawnSignal::square(kPeriod);
        for (int i = 0; i < 30; ++i)
            tape.frame(0x00);
        tape.carrier(c.carrier_bits);
        start(tape);
        read_block();
        EXPECT_TRUE(bytes_read().empty());
        EXPECT_TRUE(decoder_->finished());
    }
}

}  // namespace
