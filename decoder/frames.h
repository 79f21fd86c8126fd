#pragma once
#include <cstdint>

#include "decoder/cycles.h"

// Calibration modes chosen on the command line.
constexpr int32_t kCalibrateByFrequency = 0;
constexpr int32_t kCalibrateBySample = 1;
constexpr int32_t kCalibrateSupplied = 2;

// One bit cell is one cycle of 1200 Hz: 1/1200 s, stored as the nearest
// single-precision value, which lies just below 0.000833.
constexpr float kBitCellSeconds = 0.000833f;

// frame_flags bits.
constexpr uint8_t kStartBitWasOne = 0x01;
constexpr uint8_t kStopBitWasOne = 0x02;

// A frame is a start bit, eight data bits (least significant first) and a
// stop bit, decoded from entry 19 of the cycle history downward.
struct FrameState {
    int32_t bit_period = 0;  // samples per bit cell, once calibrated
    uint8_t last_bit = 0;
    uint8_t long_cycle_seen = 0;  // sticky until a block reading clears it
    uint8_t frame_byte = 0;
    uint8_t frame_flags = 0;
    int32_t start_bit_cycles = 0;  // history entries the start bit took (1 or 2)
    int32_t frame_cycles = 0;      // history entries the whole frame took (10 to 20)
    uint8_t frame_error = 0;
    uint8_t carrier_detected = 0;   // all ten bits read as 1
    int8_t data_bit_entry[8] = {};  // the history entry each data bit was read from, least significant first
};

// The bit period calibration by frequency gives at rate.
int32_t bit_period_for_rate(int32_t rate);
// Classifies history entry index as a bit; returns the index of the entry after the bit.
int32_t decode_bit(FrameState& frames, const CycleHistory& cycles, int32_t index);
// Decodes the frame that starts at history entry 19 into the frame state.
void decode_frame(FrameState& frames, const CycleHistory& cycles);
