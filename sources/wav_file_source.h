#pragma once
#include <cstdint>

#include "sources/block_file_source.h"

// RIFF WAVE recordings with integer PCM data, 8 or 16 bits, mono or stereo.
// Each frame gives one sample: the left channel, the high byte of 16 bits.
class WavFileSource final : public BlockFileSource {
public:
    // Walks the chunks, takes the last format and the last data chunk, reads
    // the first block; false with a message for a file it cannot read.
    bool open(const char* name) override;
    // Frees both buffers and closes the file; always true.
    bool close() override;

    uint8_t* frame_buffer = nullptr;
    bool is_unsigned = false;
    int32_t frame_stride = 0;  // bytes a frame
    int32_t channels = 0;
    int32_t byte_offset = 0;  // the byte of a frame taken as the sample
    // The largest 8-bit level seen so far on the channel read and on the
    // other one of a stereo file: a silent channel read while the other
    // carries the tape shows here.
    int used_channel_peak = 0;
    int other_channel_peak = 0;

protected:
    int32_t read_samples() override;

private:
    const char* walk_chunks(int64_t& data_start);
};
