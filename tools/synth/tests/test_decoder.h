#pragma once

// A decoder for the tests only, written apart from the renderer: it measures half cycles
// between crossings of the mean level (with hysteresis of 0.1 of full scale) and reads
// frames from their lengths, whatever the polarity.

#include <cstddef>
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

// Decodes samples recorded at rate (Hz) into segments, in order; a segment starts only
// after at least 8 cycles of carrier.
std::vector<Segment> decode_tape(std::span<const float> samples, int rate);

// Indices of the samples that are above level when the one before is not.
std::vector<size_t> rising_crossings(std::span<const float> samples, float level);

}  // namespace synth_test
