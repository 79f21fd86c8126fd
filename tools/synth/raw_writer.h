#pragma once

// Headerless 8-bit sample files, one byte per sample.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace synth {

// Unsigned: round(x*127)+128 clamped to 0..255; signed: that minus 128, as a two's complement byte.
std::vector<uint8_t> to_raw_bytes(std::span<const float> samples, bool is_signed);

// Writes to_raw_bytes(samples, is_signed) to path; false when the file cannot be written.
bool write_raw(const std::filesystem::path& path, std::span<const float> samples, bool is_signed);

}  // namespace synth
