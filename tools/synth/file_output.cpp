/*
 * Writes through std::ofstream and checks the stream after close, so a failure while flushing the
 * buffered bytes also returns false.
 */
#include "synth/file_output.h"

#include <fstream>

namespace synth {

bool write_file(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace synth
