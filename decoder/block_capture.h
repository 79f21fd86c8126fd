#pragma once
#include <cstddef>
#include <cstdint>

// Every block starts with this byte after its carrier tone.
constexpr uint8_t kSyncByte = 0x2A;
// The longest block a capture keeps.
constexpr size_t kBlockBufferSize = 131072;

struct BlockCapture {
    // The captured block, sync byte first; zero after the captured bytes.
    uint8_t block_buffer[kBlockBufferSize];
    // One past the last captured byte; nothing captured before the first read_block.
    uint8_t* block_end = block_buffer;
    // Where in the recording the sync byte was found, in samples.
    int64_t started_at = 0;
};
extern BlockCapture capture;

// Empty buffer, nothing captured.
void block_capture_reset();
// Bytes captured by the last read_block, sync byte included.
size_t captured_length();
// Where the last captured block began, in seconds from the start of the recording.
double captured_at_seconds();
// Captures the next block: waits for carrier, passes it, finds the sync byte
// and stores frames until carrier, a frame error, the end or a full buffer.
void read_block();
