/*
 * Applies the block-list faults in place. Each one checks its index or range first and throws
 * std::out_of_range before changing anything.
 */
#include "synth/block_faults.h"

#include <stdexcept>

namespace synth {

void corrupt_byte(Block& b, size_t offset, uint8_t xor_mask)
{
    if (offset >= b.bytes.size())
        throw std::out_of_range("corrupt_byte: offset past the block");
    b.bytes[offset] ^= xor_mask;
}

void drop_block(std::vector<Block>& blocks, size_t index)
{
    if (index >= blocks.size())
        throw std::out_of_range("drop_block: no such block");
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index));
}

void repeat_blocks(std::vector<Block>& blocks, size_t from, size_t to)
{
    if (from >= to || to > blocks.size())
        throw std::out_of_range("repeat_blocks: bad range");
    // Copy first: inserting from the vector into itself could reallocate under the source.
    const std::vector<Block> again(blocks.begin() + static_cast<std::ptrdiff_t>(from),
                                   blocks.begin() + static_cast<std::ptrdiff_t>(to));
    // The copies go after every existing block, so earlier indices stay as they were; e.g. with
    // five blocks, 1:3 leaves seven, the last two copies of blocks 1 and 2.
    blocks.insert(blocks.end(), again.begin(), again.end());
}

}  // namespace synth
