#pragma once
#include <cstdint>

#include "sources/block_file_source.h"
#include "sources/channel_choice.h"
#include "sources/sample_frames.h"
#include "sources/wav_format.h"

// A level, in 8-bit steps, that only a signal reaches: a channel's level is
// followed only until it gets there.
constexpr int kSignalLevel = 16;

// What -c asks for: a channel number from 1, or one of these.
constexpr int32_t kChannelLeft = 1;
constexpr int32_t kChannelMix = -1;    // the mean of every channel
constexpr int32_t kChannelRight = -2;  // the second channel; a mono file's only one

// RIFF WAVE recordings: integer PCM of 8 to 32 bits or float of 32 or 64,
// plain or in the extensible format, 1 to 8 channels. Each frame gives one
// sample, from the channel chosen with set_channel.
class WavFileSource final : public BlockFileSource {
public:
    // The channel taken from a file of more than one: a number from 1, kChannelRight or kChannelMix.
    explicit WavFileSource(int32_t channel_choice) : channel_choice(channel_choice) {}
    ~WavFileSource() override { close(); }
    // Walks the chunks, takes the last format and the last data chunk, reads
    // the first block; false with a message for a file it cannot read. An
    // input read as it comes (standard input, a pipe, a FIFO) is walked once
    // to its first data chunk, which a format chunk must come before.
    bool open(const char* name) override;
    // Frees both buffers and closes the file; always true.
    bool close() override;
    const int32_t channel_choice;
    uint8_t* frame_buffer = nullptr;
    SampleFrameLayout layout;
    int64_t data_left = -1;  // bytes of the data chunk still to read; -1: up to the end of the file
    // The largest 8-bit levels seen so far (up to kSignalLevel) on the
    // channel read and on the others: a silent channel read while another
    // carries the tape shows here.
    ChannelLevels levels;

protected:
    int32_t read_samples() override;

private:
    Failure walk_chunks(int64_t& data_start, uint32_t& data_size);
    Failure walk_stream();
    bool skip_stream(uint32_t count);
    void skip_stream_pad_byte();
    Failure choose_layout(const WavFormat& format);
};
