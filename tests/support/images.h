#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "uef/uef_image.h"

// Images as the tests look at them, through the library's reader.

// The chunks of the image at path; a test failure (naming the problem) when it is not whole.
std::vector<UefChunk> image_chunks(const std::string& path);
// The chunks of the image at path, checking that it is whole, a gzip stream
// that gzip accepts, and has the shape every conversion writes.
std::vector<UefChunk> checked_image(const std::string& path);
// The tape blocks of the image at path (its data chunks but the dummy byte); a failure when it is not whole.
std::vector<std::vector<uint8_t>> image_blocks(const std::string& path);
// The decompressed bytes of a gzip (or plain) file; a failure when the stream is damaged.
std::vector<uint8_t> decompressed(const std::string& path);
// bytes as a gzip stream in two deflate runs, the first of the bytes before
// split, ending where a deflate block begins; that block's first byte is at
// second_run of the result. A fault put there (a block type that does not
// exist) damages the stream after exactly the first run.
std::vector<uint8_t> gzip_in_two(const std::vector<uint8_t>& bytes, size_t split, size_t& second_run);
// The bytes of a plain UEF image holding chunks.
std::vector<uint8_t> uef_bytes(const std::vector<UefChunk>& chunks);
// Printable form of a chunk list for failure messages.
std::string describe(const std::vector<UefChunk>& chunks);
