#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "decoder/decoded_block.h"

// Blocks recorded at 300 baud, read from the cycles a measure hands out:
// the tones are those of 1200 baud, but a bit lasts four bit cells, so a 0
// bit is four cycles of the low tone and a 1 bit eight of the high one.
// Framing and block layout are as at 1200 baud. Each bit is judged by which
// tone fills most of its four cells, timed from its frame's start bit, with
// the cell's length followed from the carrier's own cycles, so that a tape
// running off speed is read too.

constexpr int32_t kTapeBaud = 1200;
constexpr int32_t kSlowBaud = 300;
constexpr int kCellsPerSlowBit = kTapeBaud / kSlowBaud;

class SlowReader {
public:
    // Readings are numbered decoder, at rate; asked_length as in DecoderSettings (may be null).
    SlowReader(int32_t rate, int decoder, size_t (*asked_length)(const uint8_t*, size_t));

    // One cycle of length samples that ended at sample end; bit_period is
    // the calibrated 1200-baud cell, 0 while not known.
    void take_cycle(int64_t length, int64_t end, int32_t bit_period);
    // The input ended: a reading under way ends with what it holds.
    void finish();
    bool block_ready() const { return !ready_.empty(); }
    DecodedBlock take_block();
    // No frame or block is being read: the reader waits for carrier.
    bool idle() const { return state_ == State::kSeekCarrier; }
    // No reading handed out from now on begins before this sample; now when none is under way.
    int64_t frontier(int64_t now) const;

private:
    enum class Tone : uint8_t { kLow, kHigh, kNone };
    enum class State : uint8_t { kSeekCarrier, kInFrame, kBetweenFrames };

    Tone tone_of(int64_t length) const;
    void start_frame(int64_t start);
    // A cycle of length samples whose middle lies at middle, into the bit of the frame it falls in.
    void take_into_frame(int64_t length, double middle, Tone tone);
    void frame_done();
    void end_reading();
    bool reading() const { return !bytes_.empty(); }

    int32_t rate_;
    int decoder_;
    size_t (*asked_length_)(const uint8_t*, size_t);
    double cell_ = 0;  // samples a 1200-baud cell takes, followed from the carrier
    State state_ = State::kSeekCarrier;
    int carrier_cycles_ = 0;  // high cycles in a row, before a frame
    int64_t frame_start_ = 0;
    int64_t frame_end_ = 0;  // where the last frame of the reading ended
    double low_[10] = {};    // per bit of the frame: samples of the low tone in it
    double high_[10] = {};   // and of the high tone
    std::vector<uint8_t> bytes_;
    int64_t reading_start_ = 0;
    bool frame_error_ = false;
    size_t first_error_ = DecodedBlock::kNoError;
    std::deque<DecodedBlock> ready_;
};
