#pragma once

// Faults applied to laid-out blocks, after their CRCs are made, to imitate a
// damaged or oddly played tape.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "synth/tape_layout.h"

namespace synth {

// XORs b.bytes[offset] (offset from the sync byte) with xor_mask; throws std::out_of_range past the end.
void corrupt_byte(Block& b, size_t offset, uint8_t xor_mask = 0xFF);

// Removes blocks[index]; throws std::out_of_range when there is no such block.
void drop_block(std::vector<Block>& blocks, size_t index);

// Appends copies of blocks[from, to) at the end, as when the tape is played again from an
// earlier point; throws std::out_of_range unless from < to <= blocks.size().
void repeat_blocks(std::vector<Block>& blocks, size_t from, size_t to);

}  // namespace synth
