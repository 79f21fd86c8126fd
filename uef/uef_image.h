#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A whole UEF image read into memory, chunk by chunk: for tools that look
// at an image (the chunk lister, tests, benchmarks, fuzzers). The program
// itself writes images through UefFile.

struct UefChunk {
    uint16_t id;
    std::vector<uint8_t> data;
    bool operator==(const UefChunk&) const = default;
};

struct UefImage {
    bool compressed = false;  // a gzip stream rather than plain bytes
    uint8_t minor_version = 0;
    uint8_t major_version = 0;
    std::vector<UefChunk> chunks;
};

// Reads path (gzip-compressed or plain); true when the image is whole: the
// stream with its trailer, the header, and chunks back to back to the end.
// Otherwise false with problem saying what is wrong and where; image then
// holds the chunks that stood whole before it (of a damaged gzip stream,
// those in what inflates).
bool read_uef_image(const std::string& path, UefImage& image, std::string& problem);
// The same from an open stream (standard input, say), read to its end.
bool read_uef_image(FILE* in, UefImage& image, std::string& problem);
// The bytes of path, decompressed when it is gzip-compressed, as far as they
// inflate; false when it cannot be opened or its compressed stream is
// damaged or cut short.
bool read_image_bytes(const std::string& path, std::vector<uint8_t>& bytes, bool& compressed);
// True when path holds a UEF image (gzip-compressed or plain), judged by its first bytes.
bool is_uef_image(const std::string& path);
// The same over the decompressed bytes of an image.
bool parse_uef_image(const std::vector<uint8_t>& bytes, UefImage& image, std::string& problem);
