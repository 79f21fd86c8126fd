#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "uef/uef_image.h"

// Images as the tests look at them, through the library's reader.

// The chunks of the image at path; a test failure (naming the problem) when it is not whole.
std::vector<UefChunk> image_chunks(const std::string& path);
// The tape blocks of the image at path (its data chunks but the dummy byte); a failure when it is not whole.
std::vector<std::vector<uint8_t>> image_blocks(const std::string& path);
// The decompressed bytes of a gzip (or plain) file; a failure when the stream is damaged.
std::vector<uint8_t> decompressed(const std::string& path);
// Printable form of a chunk list for failure messages.
std::string describe(const std::vector<UefChunk>& chunks);
