#pragma once
#include <cstdint>
#include <vector>

#include "uef/uef_image.h"

// What a conversion writes into an image, seen from outside: its tape
// blocks, and the shape every image it writes has.

// True when chunk is a lead-in's dummy byte: a data chunk of one byte, which no tape block can be.
bool is_dummy_byte(const UefChunk& chunk);
// The tape blocks of an image in order: its data chunks but the lead-in's dummy byte.
std::vector<std::vector<uint8_t>> image_tape_blocks(const std::vector<UefChunk>& chunks);
// The first way in which image differs from what a conversion writes, or null:
// version 0.5, an origin chunk first, tones of two bytes, gaps and the two
// closing chunks repeating the last tone, dummy bytes after a tone, and every
// other data chunk a block that passes the block checks.
const char* written_image_fault(const UefImage& image);
