#pragma once

// Little-endian numbers appended to a byte vector, as tape headers and RIFF files store them.

#include <cstdint>
#include <vector>

namespace synth {

// Appends the low 16 bits of v, low byte first.
inline void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Appends v, low byte first.
inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace synth
