#pragma once
#include <cstddef>
#include <cstdint>

#include "decoder/frames.h"

// Every block starts with this byte after its carrier tone.
constexpr uint8_t kSyncByte = 0x2A;
// The longest block a reading keeps.
constexpr size_t kBlockBufferSize = 131072;

// Block reading waits for carrier, passes it, searches bit by bit for the
// sync byte and stores frames until carrier, a frame error, the end of the
// input or a full buffer. It moves on only at frame boundaries: each step
// asks the frame window to slide on by some cycles and decode the frame there.
enum class ReadPhase : uint8_t { kSeekCarrier, kPassCarrier, kSeekSync, kStore };

// What a step of block reading asks for next.
enum class ReadStep : uint8_t {
    kSlide,      // slide on by slide_cycles and decode: the block goes on
    kBlockDone,  // the block in the buffer is whole as far as it goes
    kNoBlock,    // the input ended before a block began
};

struct BlockReader {
    BlockReader() = default;
    // The buffer holds pointers into itself.
    BlockReader(const BlockReader&) = delete;
    BlockReader& operator=(const BlockReader&) = delete;

    // The block read so far, sync byte first; zero after its bytes.
    uint8_t block_buffer[kBlockBufferSize] = {};
    // One past the last byte read.
    uint8_t* block_end = block_buffer;
    // Where in the recording the sync byte was found, in samples.
    int64_t started_at = 0;
    ReadPhase phase = ReadPhase::kSeekCarrier;
    bool input_ended = false;  // the end came while carrier was awaited
    int32_t slide_cycles = 0;  // with kSlide: how far to slide
};

// Empties the buffer and waits for the next carrier.
void begin_block(BlockReader& reader);
// Bytes read, sync byte included.
size_t block_length(const BlockReader& reader);
// Moves the reading on at a frame boundary, the frame there decoded into frames;
// at_end says whether the input has ended; samples_measured is the position.
ReadStep read_block(BlockReader& reader, FrameState& frames, int64_t samples_measured, bool at_end);
