#include "decoder/frames.h"

#include <cstdlib>

int32_t bit_period_for_rate(int32_t rate)
{
    // The product is formed in double from the single-precision constant.
    return static_cast<int32_t>(static_cast<double>(kBitCellSeconds) * rate);
}

int32_t decode_bit(FrameState& frames, const CycleHistory& cycles, int32_t index)
{
    // 64-bit: a supplied bit period may be anything an int holds.
    const int64_t length = cycles.cycle_history[index];
    const int64_t period = frames.bit_period;
    if (length > 2 * period)
        frames.long_cycle_seen = 1;
    // A 1 bit is two cycles of half the period; its second cycle is not examined.
    if (std::llabs(length - (period >> 1)) <= 2) {
        frames.last_bit = 1;
        return index - 2;
    }
    frames.last_bit = 0;
    return index - 1;
}

void decode_frame(FrameState& frames, const CycleHistory& cycles)
{
    frames.frame_byte = 0;
    frames.frame_flags = 0;

    int32_t index = decode_bit(frames, cycles, kHistoryLength - 1);
    frames.start_bit_cycles = kHistoryLength - 1 - index;
    if (frames.last_bit)
        frames.frame_flags |= kStartBitWasOne;

    for (int bit = 0; bit < 8; ++bit) {
        frames.frame_byte >>= 1;
        frames.data_bit_entry[bit] = static_cast<int8_t>(index);
        index = decode_bit(frames, cycles, index);
        if (frames.last_bit)
            frames.frame_byte |= 0x80;
    }

    index = decode_bit(frames, cycles, index);
    frames.frame_cycles = kHistoryLength - 1 - index;
    if (frames.last_bit)
        frames.frame_flags |= kStopBitWasOne;

    frames.frame_error = frames.long_cycle_seen || !(frames.frame_flags & kStopBitWasOne);
    frames.carrier_detected = frames.frame_byte == 0xFF && frames.frame_flags == (kStartBitWasOne | kStopBitWasOne);
}
