#pragma once
#include <vector>

#include "tape/pass_blocks.h"

// Lines up two sequences of places on one tape, the merge so far and one
// more recording, and merges them into one. A place of each becomes one
// place when they hold the same block, or a block and a damaged block that
// may be it; what only one of them holds is put where it lies between the
// places both hold. A recording may begin and end anywhere on the tape.
//
// The alignment is the one with the highest score: points for every pair
// (many for a block read whole in both, or a block and a damaged block of
// its name and number; few for a block and a damaged block whose header was
// not read), less points for every place left unpaired between two pairs.
// Blocks of the same header but other bytes are never paired: they are
// different blocks, such as two versions of a program saved under one name.
// The blocks' headers are those of table.
std::vector<TapeSlot> merge_slots(const BlockTable& table, std::vector<TapeSlot> merged, std::vector<TapeSlot> pass);
