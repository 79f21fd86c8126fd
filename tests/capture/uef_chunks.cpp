/*
 * Reads a UEF image through zlib's gz functions, which read a plain file as it is and inflate a
 * gzip one, then walks the chunks that follow the 12-byte header. Each chunk is a 2-byte id and a
 * 4-byte length, both little-endian, followed by that many data bytes. Any shortfall rejects the
 * whole image rather than returning the chunks read so far.
 */
#include "uef_chunks.h"

#include <zlib.h>

#include <cstring>

std::optional<std::vector<UefChunk>> read_uef_chunks(const std::string& path)
{
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    int got = 0;
    // gzread returns how many bytes it read, 0 at the end, or -1 on error; both of the last two
    // end the loop.
    while ((got = gzread(in, chunk, sizeof chunk)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    // A stream cut short reads as far as it goes and reports it only here.
    const bool whole = got == 0 && gzclose(in) == Z_OK;
    if (!whole)
        return std::nullopt;

    static const char kMagic[] = "UEF File!";  // with its NUL: 10 bytes
    // The 10 magic bytes must match; bytes 10 and 11 of the header are not checked.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    std::vector<UefChunk> chunks;
    size_t at = 12;
    while (at < bytes.size()) {
        // Fewer than 6 bytes left cannot hold a chunk's id and length.
        if (bytes.size() - at < 6)
            return std::nullopt;
        // Little-endian: the bytes 00 01 give id 0x0100.
        const uint16_t id = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        const uint32_t length = static_cast<uint32_t>(bytes[at + 2] | bytes[at + 3] << 8 | bytes[at + 4] << 16 |
                                                      static_cast<uint32_t>(bytes[at + 5]) << 24);
        at += 6;
        // The remaining byte count is compared with length, so a huge length cannot overflow at +
        // length.
        if (bytes.size() - at < length)
            return std::nullopt;
        chunks.push_back({id, std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                                   bytes.begin() + static_cast<long>(at + length))});
        at += length;
    }
    return chunks;
}

std::vector<std::vector<uint8_t>> uef_blocks(const std::vector<UefChunk>& chunks)
{
    std::vector<std::vector<uint8_t>> blocks;
    for (const UefChunk& c : chunks)
        if (c.id == 0x0100 && c.data.size() > 1)
            blocks.push_back(c.data);
    return blocks;
}
