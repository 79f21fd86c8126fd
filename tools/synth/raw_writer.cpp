#include "synth/raw_writer.h"

#include "synth/file_output.h"
#include "synth/pcm.h"

namespace synth {

std::vector<uint8_t> to_raw_bytes(std::span<const float> samples, bool is_signed)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size());
    // Subtracting 128 modulo 256 is the same as flipping the top bit.
    const uint8_t flip = is_signed ? 0x80 : 0x00;
    for (float x : samples)
        out.push_back(static_cast<uint8_t>(to_unsigned8(x) ^ flip));
    return out;
}

bool write_raw(const std::filesystem::path& path, std::span<const float> samples, bool is_signed)
{
    return write_file(path, to_raw_bytes(samples, is_signed));
}

}  // namespace synth
