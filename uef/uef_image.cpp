#include "uef/uef_image.h"

#include <zlib.h>

#include <cstring>

#include "uef/uef_file.h"

bool parse_uef_image(const std::vector<uint8_t>& bytes, UefImage& image, std::string& problem)
{
    image.chunks.clear();
    if (bytes.empty()) {
        problem = "the file is empty";
        return false;
    }
    const size_t magic_seen = bytes.size() < sizeof kUefMagic ? bytes.size() : sizeof kUefMagic;
    if (std::memcmp(bytes.data(), kUefMagic, magic_seen) != 0) {
        problem = "not a UEF image";
        return false;
    }
    if (bytes.size() < kUefHeaderSize) {
        problem = "the header is cut short";
        return false;
    }
    image.minor_version = bytes[sizeof kUefMagic];
    image.major_version = bytes[sizeof kUefMagic + 1];
    for (size_t at = kUefHeaderSize; at < bytes.size();) {
        if (bytes.size() - at < kUefChunkHeaderSize) {
            problem = "a chunk header is cut short at byte " + std::to_string(at);
            return false;
        }
        const UefChunkHeader header = decode_chunk_header(bytes.data() + at);
        const uint32_t length = header.length;
        if (bytes.size() - at - kUefChunkHeaderSize < length) {
            problem = "the chunk at byte " + std::to_string(at) + " is cut short";
            return false;
        }
        const auto data = bytes.begin() + static_cast<std::ptrdiff_t>(at + kUefChunkHeaderSize);
        image.chunks.push_back({header.id, std::vector<uint8_t>(data, data + static_cast<std::ptrdiff_t>(length))});
        at += kUefChunkHeaderSize + length;
    }
    return true;
}

bool read_image_bytes(const std::string& path, std::vector<uint8_t>& bytes, bool& compressed)
{
    bytes.clear();
    compressed = false;
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return false;
    uint8_t buffer[65536];
    int got = 0;
    while ((got = gzread(in, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    compressed = !gzdirect(in);
    // A stream cut short reads as far as it goes and says so only at the close.
    return gzclose(in) == Z_OK && got == 0;
}

bool read_uef_image(const std::string& path, UefImage& image, std::string& problem)
{
    image = UefImage{};
    std::vector<uint8_t> bytes;
    const bool whole = read_image_bytes(path, bytes, image.compressed);
    if (!whole && bytes.empty() && !image.compressed) {
        problem = "cannot be opened";
        return false;
    }
    const bool parsed = parse_uef_image(bytes, image, problem);
    if (!whole) {
        problem = "the compressed stream is damaged or cut short";
        return false;
    }
    return parsed;
}

bool is_uef_image(const std::string& path)
{
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return false;
    uint8_t magic[sizeof kUefMagic];
    const bool uef = gzread(in, magic, sizeof magic) == static_cast<int>(sizeof magic) &&
                     std::memcmp(magic, kUefMagic, sizeof magic) == 0;
    gzclose(in);
    return uef;
}
