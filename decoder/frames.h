#pragma once
#include <cstdint>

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
    int32_t bit_period;        // samples per bit cell
    int32_t calibration_mode;  // kCalibrate*
    uint8_t last_bit;
    uint8_t long_cycle_seen;  // sticky until block capture clears it
    uint8_t frame_byte;
    uint8_t frame_flags;
    int32_t start_bit_cycles;  // history entries the start bit took (1 or 2)
    int32_t frame_cycles;      // history entries the whole frame took (10 to 20)
    uint8_t frame_error;
    uint8_t carrier_detected;  // all ten bits read as 1
};
extern FrameState frames;

// Everything zero, as at program start.
void frames_reset();
// Fixes bit_period by calibration_mode: from the source's rate, from two measured cycles, or as supplied.
void calibrate();
// Classifies history entry index as a bit; returns the index of the entry after the bit.
int32_t decode_bit(int32_t index);
// Decodes the frame that starts at history entry 19 into the frame state.
void decode_frame();
// Fills the history with measured cycles and decodes a first frame.
void prime_decoder();
// Resets the cycle history, the filtered measure and the frame state together.
void decoder_reset();
// The same for another recording, keeping what the command line chose: the
// cycle measurer, the calibration mode and a bit length it gave.
void decoder_restart();
