/*
 * Bitwise CRC-16: each byte is XORed into the high byte, then eight left shifts each XOR in the
 * polynomial when a set top bit falls out.
 */
#include "synth/crc16.h"

namespace synth {

uint16_t crc16(const uint8_t* p, size_t n)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < n; ++i) {
        crc = static_cast<uint16_t>(crc ^ (p[i] << 8));
        for (int bit = 0; bit < 8; ++bit) {
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<uint16_t>(crc << 1);
            if (top)
                crc ^= 0x1021;
        }
    }
    return crc;
}

}  // namespace synth
