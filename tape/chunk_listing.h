#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "uef/uef_image.h"

// Lists an image's chunks one a line, as the chunk lister prints them.

// A line a chunk: id, length, and what the chunk holds in words (tones,
// gaps and baud rates by their value, security cycles bit by bit, a tape
// block by its name, number, data length, bytes after its data CRC and
// whether it passes the block checks, in a data chunk, a defined format
// chunk of 8-bit packets or explicit bits in whole frames).
void list_chunks(const UefImage& image, FILE* out);
// A line a chunk for scripts: the id and the length in hexadecimal and
// decimal, then the data in hexadecimal ("0110 2 dc05").
void list_chunks_hex(const UefImage& image, FILE* out);
// The tape blocks that fail the block checks, in image order, of every kind
// of chunk that list_chunks shows a block in, each as
// "block NAME NN at byte N" (where its chunk begins in the image).
std::vector<std::string> blocks_failing_checks(const UefImage& image);
