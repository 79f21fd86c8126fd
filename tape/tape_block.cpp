/*
 * Reads a block's name, number and last flag from its bytes after the sync byte, and judges a
 * fresh reading into a TapeBlock.
 */
#include "tape/tape_block.h"

#include <utility>

#include "tape/block_checks.h"

std::string TapeBlock::name() const
{
    return length() > 0 ? std::string(reinterpret_cast<const char*>(bytes() + 1), name_length) : std::string();
}

int32_t TapeBlock::number() const
{
    return tape_block_number(bytes(), length(), 1 + name_length);
}

bool TapeBlock::last() const
{
    return tape_block_is_last(bytes(), length(), 1 + name_length);
}

TapeBlock judge_block(DecodedBlock reading)
{
    TapeBlock block;
    block.bad = block_is_bad(reading);
    // Both judgments read the reading before it is moved into the block.
    block.name_length = tape_block_name_length(reading.bytes.data(), reading.bytes.size());
    block.reading = std::move(reading);
    return block;
}
