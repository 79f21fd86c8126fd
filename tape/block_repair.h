#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/tape_block.h"

// A block that no reading holds whole, repaired from two or more damaged
// readings of it (by the measures side by side, by several recordings, or
// both), each damaged in other places. The readings are lined up from the
// sync byte and each byte takes the value that at least two of them share
// when no other value has as many; a reading's bytes after its first failed
// frame count only when its header asks for the same length and it holds
// that many. A header or data whose own CRC passes in one reading stands as
// that reading holds it. Where the vote leaves bytes in doubt, the few
// combinations of the values offered there are tried, then the filtered
// measure's reading (its own values where the vote is in doubt) with its
// least certain bits changed one at a time; at most kMostCandidates blocks
// in all, the vote's own first, a header or data looked at for its own CRC
// that the first choices do not hold counting as one. A candidate is taken
// only when both its CRCs pass and no other candidate's do: a wrong one
// passes a 16-bit CRC by chance 1 in 65,536, so at most 6 in 65,536 (under
// 1 in 10,000) per repaired block even if every candidate were wrong. One
// reading alone is never repaired: with no second opinion, flipping bits
// until a CRC passes would accept wrong data far too often. A block whose
// flag says it has no data CRC is never repaired in its data: there its
// readings must agree on every data byte.

constexpr int kMostCandidates = 6;

struct BlockRepair {
    bool repaired = false;
    std::vector<uint8_t> bytes;  // the block as a whole reading holds it: sync byte to data CRC, nothing after
    size_t readings = 0;         // the readings it was made from, those alike counted once
    size_t bytes_by_vote = 0;    // bytes its readings did not all agree on
};

// Repairs the block the readings are of, damaged all; none when it cannot be
// done safely. The readings come in order of preference: the first offers
// its value first where the vote is in doubt.
BlockRepair repair_block(const std::vector<const TapeBlock*>& readings);
