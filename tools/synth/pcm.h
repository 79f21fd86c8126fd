#pragma once

#include <cstdint>

namespace synth {

// x (nominally -1..1) as an unsigned 8-bit sample: round(x*127)+128 clamped to 0..255; NaN gives 128.
uint8_t to_unsigned8(float x);

// x (nominally -1..1) as a 16-bit sample: round(x*32767) clamped; NaN gives 0.
int16_t to_signed16(float x);

// x (nominally -1..1) as a signed sample of 16 to 32 bits: round(x * (2^(bits-1) - 1)) clamped; NaN gives 0.
int32_t to_signed(double x, int bits);

}  // namespace synth
