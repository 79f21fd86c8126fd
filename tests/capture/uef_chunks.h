#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UefChunk {
    uint16_t id;
    std::vector<uint8_t> data;
    bool operator==(const UefChunk&) const = default;
};

// The chunks of a UEF image (gzip-compressed or not); nothing when the file
// is not a whole image: wrong header, a chunk cut short, or a compressed
// stream that does not end properly.
std::optional<std::vector<UefChunk>> read_uef_chunks(const std::string& path);

// The tape blocks in the chunks: every data chunk (0x0100) but the one-byte
// dummy of a lead-in.
std::vector<std::vector<uint8_t>> uef_blocks(const std::vector<UefChunk>& chunks);
