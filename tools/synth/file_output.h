#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace synth {

// Writes bytes to path, replacing it; false when it cannot be opened or written in full.
bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace synth
