#pragma once

// A decoder for the tests only, written apart from the renderer: it sets the threshold
// at the mean level, measures half cycles between threshold crossings and reads frames
// from their lengths, whatever the polarity.

#include <cstdint>
#include <span>
#include <vector>

namespace synth_test {

// A run of frames that follow each other with no carrier between them.
struct Segment {
  std::vector<uint8_t> bytes;
  int carrier_before = 0;  // whole 2400 Hz cycles read just before the first start bit
  int carrier_after = 0;   // whole 2400 Hz cycles read just after the last stop bit
};

// Decodes samples recorded at rate (Hz) into segments, in order.
std::vector<Segment> decode_tape(std::span<const float> samples, int rate);

// Sample positions (interpolated) where the signal crosses level going up.
std::vector<double> rising_crossings(std::span<const float> samples, float level);

}  // namespace synth_test
