#include "decoder/block_capture.h"

#include <cstring>

#include "decoder/cycles.h"
#include "decoder/frames.h"
#include "sources/sound_source.h"

BlockCapture capture;

void block_capture_reset()
{
    std::memset(capture.block_buffer, 0, sizeof capture.block_buffer);
    capture.block_end = capture.block_buffer;
    capture.started_at = 0;
}

size_t captured_length()
{
    return static_cast<size_t>(capture.block_end - capture.block_buffer);
}

namespace {
// Moves the frame window on by count cycles and decodes the frame there.
void slide(int32_t count)
{
    measure_cycles(count);
    decode_frame();
}
}  // namespace

void read_block()
{
    block_capture_reset();
    SoundSource* source = current_source;

    bool ended = false;
    while (!frames.carrier_detected) {
        if ((ended = source->at_end()))
            break;
        slide(1);
    }
    while (!ended && frames.carrier_detected) {
        if ((ended = source->at_end()))
            break;
        slide(1);
    }

    // Bit by bit, so that every bit position after the carrier is tried as a start bit.
    do {
        slide(frames.start_bit_cycles);
    } while (frames.frame_byte != kSyncByte && !source->at_end());
    capture.started_at = cycles.samples_measured;

    frames.long_cycle_seen = 0;
    frames.frame_error = 0;

    uint8_t* const buffer_end = capture.block_buffer + kBlockBufferSize;
    while (!frames.carrier_detected && !source->at_end() && !frames.frame_error) {
        // A full buffer ends the capture; the block is judged as it stands.
        if (capture.block_end == buffer_end)
            break;
        *capture.block_end++ = frames.frame_byte;
        slide(frames.frame_cycles);
    }
}
