#include "decoder/block_reader.h"

#include <cstring>

void begin_block(BlockReader& reader)
{
    // Only what the last block wrote needs clearing: the rest is zero still.
    std::memset(reader.block_buffer, 0, block_length(reader));
    reader.block_end = reader.block_buffer;
    reader.started_at = 0;
    reader.phase = ReadPhase::kSeekCarrier;
    reader.input_ended = false;
}

size_t block_length(const BlockReader& reader)
{
    return static_cast<size_t>(reader.block_end - reader.block_buffer);
}

namespace {
ReadStep slide(BlockReader& reader, int32_t cycles)
{
    reader.slide_cycles = cycles;
    return ReadStep::kSlide;
}

// Bit by bit, so that every bit position after the carrier is tried as a start bit.
ReadStep seek_sync(BlockReader& reader, const FrameState& frames)
{
    reader.phase = ReadPhase::kSeekSync;
    return slide(reader, frames.start_bit_cycles);
}
}  // namespace

ReadStep read_block(BlockReader& reader, FrameState& frames, int64_t samples_measured, bool at_end)
{
    switch (reader.phase) {
    case ReadPhase::kSeekCarrier:
        if (!frames.carrier_detected) {
            if (!at_end)
                return slide(reader, 1);
            reader.input_ended = true;
            return seek_sync(reader, frames);
        }
        reader.phase = ReadPhase::kPassCarrier;
        [[fallthrough]];
    case ReadPhase::kPassCarrier:
        if (reader.input_ended || !frames.carrier_detected || at_end)
            return seek_sync(reader, frames);
        return slide(reader, 1);
    case ReadPhase::kSeekSync:
        if (frames.frame_byte != kSyncByte && !at_end)
            return slide(reader, frames.start_bit_cycles);
        reader.started_at = samples_measured;
        frames.long_cycle_seen = 0;
        frames.frame_error = 0;
        reader.phase = ReadPhase::kStore;
        [[fallthrough]];
    default:
        if (frames.carrier_detected || at_end || frames.frame_error)
            return block_length(reader) == 0 ? ReadStep::kNoBlock : ReadStep::kBlockDone;
        // A full buffer ends the reading; the block is judged as it stands.
        if (block_length(reader) == kBlockBufferSize)
            return ReadStep::kBlockDone;
        *reader.block_end++ = frames.frame_byte;
        return slide(reader, frames.frame_cycles);
    }
}
