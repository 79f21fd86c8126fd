#include "decoder/slow_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "decoder/block_reader.h"

namespace {
constexpr int kFrameBits = 10;  // start bit, eight data bits, stop bit
// High cycles that make a lead tone before a block's first frame: two bits' worth.
constexpr int kLeadCycles = 4 * kCellsPerSlowBit;
// High cycles after a stop bit that end a block: three bits of carrier.
constexpr int kTrailCycles = 6 * kCellsPerSlowBit;
// A bit is one tone when that tone fills this much of what was heard of it ...
constexpr double kCleanShare = 0.75;
// ... and at least this much of its length was heard as either tone.
constexpr double kHeardShare = 0.5;
// How fast the cell's length follows the carrier's cycles.
constexpr double kFollow = 0.02;
}  // namespace

SlowReader::SlowReader(int32_t rate, int decoder, size_t (*asked_length)(const uint8_t*, size_t))
    : rate_(rate), decoder_(decoder), asked_length_(asked_length)
{
}

SlowReader::Tone SlowReader::tone_of(int64_t length) const
{
    const double l = static_cast<double>(length);
    if (l >= 0.7 * cell_ && l <= 1.5 * cell_)
        return Tone::kLow;
    if (l >= 0.3 * cell_ && l < 0.7 * cell_)
        return Tone::kHigh;
    return Tone::kNone;
}

void SlowReader::start_frame(int64_t start)
{
    state_ = State::kInFrame;
    frame_start_ = start;
    for (int b = 0; b < kFrameBits; ++b)
        low_[b] = high_[b] = 0;
}

void SlowReader::take_into_frame(int64_t length, double middle, Tone tone)
{
    const auto bit = static_cast<int>((middle - static_cast<double>(frame_start_)) / (kCellsPerSlowBit * cell_));
    if (bit < 0 || bit >= kFrameBits)
        return;
    if (tone == Tone::kLow)
        low_[bit] += static_cast<double>(length);
    else if (tone == Tone::kHigh)
        high_[bit] += static_cast<double>(length);
}

void SlowReader::take_cycle(int64_t length, int64_t end, int32_t bit_period)
{
    if (bit_period <= 0 || length <= 0)
        return;
    if (cell_ <= 0)
        cell_ = bit_period;
    const Tone tone = tone_of(length);
    for (;;) {
        switch (state_) {
        case State::kSeekCarrier:
            if (tone == Tone::kHigh) {
                ++carrier_cycles_;
                // Two high cycles make a cell: the carrier says how long the tape's cells are.
                if (carrier_cycles_ > kCellsPerSlowBit)
                    cell_ += kFollow * (2.0 * static_cast<double>(length) - cell_);
            } else if (tone == Tone::kLow && carrier_cycles_ >= kLeadCycles) {
                start_frame(end - length);
                continue;
            } else {
                carrier_cycles_ = 0;
            }
            return;
        case State::kBetweenFrames:
            if (tone == Tone::kLow) {
                start_frame(end - length);
                continue;
            }
            if (tone == Tone::kHigh && ++carrier_cycles_ < kTrailCycles)
                return;
            // Carrier after the last frame, or no tone at all: the block ends.
            end_reading();
            state_ = State::kSeekCarrier;
            if (tone != Tone::kHigh)
                carrier_cycles_ = 0;
            return;
        case State::kInFrame: {
            const double middle = static_cast<double>(end) - static_cast<double>(length) / 2;
            if (middle - static_cast<double>(frame_start_) < kFrameBits * kCellsPerSlowBit * cell_) {
                take_into_frame(length, middle, tone);
                return;
            }
            frame_done();
            continue;
        }
        }
    }
}

void SlowReader::frame_done()
{
    bool valid = true;
    uint8_t byte = 0;
    for (int b = 0; b < kFrameBits; ++b) {
        const double heard = low_[b] + high_[b];
        const bool one = high_[b] > low_[b];
        const bool clean =
            heard >= kHeardShare * kCellsPerSlowBit * cell_ && std::max(low_[b], high_[b]) >= kCleanShare * heard;
        // The start bit is 0 and the stop bit 1; a data bit may be either.
        const bool framing = b == 0 ? !one : b == kFrameBits - 1 ? one : true;
        valid = valid && clean && framing;
        if (b > 0 && b < kFrameBits - 1 && one)
            byte |= static_cast<uint8_t>(1u << (b - 1));
    }
    const int64_t frame_end = frame_start_ + static_cast<int64_t>(std::llround(kFrameBits * kCellsPerSlowBit * cell_));
    carrier_cycles_ = 0;
    if (!reading()) {
        if (valid && byte == kSyncByte) {
            reading_start_ = frame_start_;
            bytes_.push_back(byte);
            frame_end_ = frame_end;
            state_ = State::kBetweenFrames;
        } else {
            state_ = State::kSeekCarrier;
        }
        return;
    }
    bytes_.push_back(byte);
    frame_end_ = frame_end;
    const size_t asked = asked_length_ ? asked_length_(bytes_.data(), bytes_.size()) : 0;
    if (!valid) {
        if (first_error_ == DecodedBlock::kNoError)
            first_error_ = bytes_.size() - 1;
        frame_error_ = true;
    }
    // A failed frame ends the reading, unless the header asks for more, which other readings may hold whole.
    const bool done = (asked > 0 && bytes_.size() >= asked) || (!valid && asked <= bytes_.size()) ||
                      bytes_.size() >= kBlockBufferSize;
    if (done) {
        end_reading();
        state_ = State::kSeekCarrier;
    } else {
        state_ = State::kBetweenFrames;
    }
}

void SlowReader::end_reading()
{
    if (!reading())
        return;
    DecodedBlock block;
    block.bytes = std::move(bytes_);
    block.start_sample = reading_start_;
    block.end_sample = frame_end_;
    block.rate = rate_;
    block.frame_error = frame_error_;
    block.first_error = first_error_;
    block.decoder = decoder_;
    block.baud = kSlowBaud;
    ready_.push_back(std::move(block));
    bytes_.clear();
    frame_error_ = false;
    first_error_ = DecodedBlock::kNoError;
}

void SlowReader::finish()
{
    // A frame the end cut short is lost; what came before it stands.
    end_reading();
    state_ = State::kSeekCarrier;
    carrier_cycles_ = 0;
}

DecodedBlock SlowReader::take_block()
{
    DecodedBlock block = std::move(ready_.front());
    ready_.pop_front();
    return block;
}

int64_t SlowReader::frontier(int64_t now) const
{
    if (reading())
        return reading_start_;
    return state_ == State::kInFrame ? frame_start_ : now;
}
