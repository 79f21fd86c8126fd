#pragma once

#include <vector>

#include "synth/signal_options.h"
#include "synth/tape_layout.h"

namespace synth {

// Renders a whole recording of blocks: lead silence; before each block first_carrier_cycles
// of carrier where its number is 0 (a new file; preceded by a gap when the block before
// was not a last block) and carrier_cycles otherwise; after a last block tail carrier, then
// a gap if more blocks follow; trail silence. With cut_block >= 0 the recording ends after
// cut_bytes bytes of that block. Throws std::invalid_argument on bad options or a cut that
// does not fit the blocks. When spans is given, it receives where each block rendered lies.
struct BlockSpan {
    double start, end;  // seconds into the recording: the sync byte's start bit, and the end of the last frame
};
std::vector<float> render_tape(const std::vector<Block>& blocks, const SignalOptions& o,
                               std::vector<BlockSpan>* spans = nullptr);

}  // namespace synth
