#pragma once

#include <cstddef>
#include <cstdint>

namespace synth {

// CRC-16 of n bytes at p: poly 0x1021, init 0, MSB first, no reflection, no final xor.
uint16_t crc16(const uint8_t* p, size_t n);

}  // namespace synth
