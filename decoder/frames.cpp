#include "decoder/frames.h"

#include <cstdlib>

#include "decoder/cycles.h"
#include "decoder/filtered_measure.h"
#include "sources/sound_source.h"

FrameState frames;

void frames_reset()
{
    frames = FrameState{};
}

void decoder_reset()
{
    cycles_reset();
    filtered_measure_reset();
    frames_reset();
}

void decoder_restart()
{
    const CycleMeasurer measurer = cycles.measure_cycle;
    const int32_t mode = frames.calibration_mode;
    const int32_t period = frames.bit_period;
    decoder_reset();
    cycles.measure_cycle = measurer;
    frames.calibration_mode = mode;
    frames.bit_period = period;
}

void calibrate()
{
    switch (frames.calibration_mode) {
    case kCalibrateByFrequency:
        // The product is formed in double from the single-precision constant.
        frames.bit_period =
            static_cast<int32_t>(static_cast<double>(kBitCellSeconds) * current_source->get_sample_rate());
        break;
    case kCalibrateBySample: {
        measure_cycles(2);
        const int64_t sum = int64_t{cycles.cycle_history[0]} + cycles.cycle_history[1];
        frames.bit_period = clamp_length(sum);
        break;
    }
    default:
        break;  // supplied on the command line
    }
}

int32_t decode_bit(int32_t index)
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

void decode_frame()
{
    frames.frame_byte = 0;
    frames.frame_flags = 0;

    int32_t index = decode_bit(kHistoryLength - 1);
    frames.start_bit_cycles = kHistoryLength - 1 - index;
    if (frames.last_bit)
        frames.frame_flags |= kStartBitWasOne;

    for (int bit = 0; bit < 8; ++bit) {
        frames.frame_byte >>= 1;
        index = decode_bit(index);
        if (frames.last_bit)
            frames.frame_byte |= 0x80;
    }

    index = decode_bit(index);
    frames.frame_cycles = kHistoryLength - 1 - index;
    if (frames.last_bit)
        frames.frame_flags |= kStopBitWasOne;

    frames.frame_error = frames.long_cycle_seen || !(frames.frame_flags & kStopBitWasOne);
    frames.carrier_detected = frames.frame_byte == 0xFF && frames.frame_flags == (kStartBitWasOne | kStopBitWasOne);
}

void prime_decoder()
{
    measure_cycles(kHistoryLength);
    decode_frame();
}
