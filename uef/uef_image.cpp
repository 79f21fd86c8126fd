/*
 * Reads UEF images into memory as lists of chunks. read_image_stream supplies the file's bytes,
 * inflated when gzip, as far as they go. parse_uef_image then checks the magic and header and
 * copies each chunk's id and data in order, stopping at the first header or data cut short. The
 * readers return false whenever the stream was not whole, even if parsing succeeded, so the chunks
 * before a fault stay in image to be shown.
 */
#include "uef/uef_image.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

#include "uef/image_stream.h"
#include "uef/uef_file.h"

namespace {
// The bytes begin as a UEF image does, as far as there are any.
bool begins_as_uef(const std::vector<uint8_t>& bytes)
{
    // With fewer bytes than the magic, only those are compared: a file holding just "UEF" passes
    // here and is then refused as a header cut short.
    const size_t magic_seen = bytes.size() < sizeof kUefMagic ? bytes.size() : sizeof kUefMagic;
    return std::memcmp(bytes.data(), kUefMagic, magic_seen) == 0;
}
}  // namespace

bool parse_uef_image(const std::vector<uint8_t>& bytes, UefImage& image, std::string& problem)
{
    image.chunks.clear();
    if (bytes.empty()) {
        problem = "the file is empty";
        return false;
    }
    if (!begins_as_uef(bytes)) {
        problem = "not a UEF image";
        return false;
    }
    if (bytes.size() < kUefHeaderSize) {
        problem = "the header is cut short";
        return false;
    }
    // The version bytes are stored as they stand: no version is refused here.
    image.minor_version = bytes[sizeof kUefMagic];
    image.major_version = bytes[sizeof kUefMagic + 1];
    for (size_t at = kUefHeaderSize; at < bytes.size();) {
        if (bytes.size() - at < kUefChunkHeaderSize) {
            problem = "a chunk header is cut short at byte " + std::to_string(at);
            return false;
        }
        const UefChunkHeader header = decode_chunk_header(bytes.data() + at);
        const uint32_t length = header.length;
        // Compared against what remains rather than by adding to at, so a length near 2^32 cannot
        // overflow: with 20 bytes, a chunk at 12 leaves 2 data bytes, and a length of 3 is cut
        // short.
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
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return false;
    ImageStream stream = read_image_stream(in);
    std::fclose(in);
    bytes = std::move(stream.bytes);
    compressed = stream.compressed;
    // bytes keep whatever was read even when this returns false.
    return stream.whole;
}

bool read_uef_image(FILE* in, UefImage& image, std::string& problem)
{
    image = UefImage{};
    const ImageStream stream = read_image_stream(in);
    image.compressed = stream.compressed;
    const bool parsed = parse_uef_image(stream.bytes, image, problem);
    // Bytes cut short at a chunk boundary may parse cleanly, yet the result is still false.
    if (stream.whole)
        return parsed;
    // Bytes that are no image say more than where the stream broke off.
    if (stream.bytes.empty() || begins_as_uef(stream.bytes))
        problem = stream.problem;
    return false;
}

bool read_uef_image(const std::string& path, UefImage& image, std::string& problem)
{
    image = UefImage{};
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
        return false;
    }
    const bool whole = read_uef_image(in, image, problem);
    std::fclose(in);
    return whole;
}

bool is_uef_image(const std::string& path)
{
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return false;
    uint8_t magic[sizeof kUefMagic];
    // The whole magic must be read, so a shorter file is no image; zlib reads plain files as they
    // stand.
    const bool uef = gzread(in, magic, sizeof magic) == static_cast<int>(sizeof magic) &&
                     std::memcmp(magic, kUefMagic, sizeof magic) == 0;
    gzclose(in);
    return uef;
}
