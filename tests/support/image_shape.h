#pragma once
#include <cstdint>
#include <vector>

#include "uef/uef_image.h"

// The tape blocks an image holds, and the shape every image a conversion
// writes has: checks that the tests, the fuzzers and the benchmarks share.

// The tape blocks of an image in order: its data chunks but the lead-in's dummy byte.
std::vector<std::vector<uint8_t>> image_tape_blocks(const std::vector<UefChunk>& chunks);
// The first way in which image differs from what a conversion writes, or null:
// version 0.5, an origin chunk first, tones of two bytes, gaps and the two
// closing chunks repeating the last tone, dummy bytes after a tone, and every
// other data chunk a block that passes the block checks.
const char* written_image_fault(const UefImage& image);
