#pragma once
#include <cstdint>
#include <string>

#include "sources/block_file_source.h"
#include "sources/channel_choice.h"
#include "sources/recording_kind.h"
#include "sources/sample_frames.h"
#include "sources/wav_file_source.h"

// FLAC, AIFF/AIFC, Ogg (Vorbis, Opus) and MP3 recordings, read through
// libsndfile where the build has it (sndfile_source.cpp) and refused by name
// where it has not (sndfile_none.cpp: Windows). Each frame gives one sample,
// as from a WAV file of the same audio: the top byte of an integer sample,
// floor(x * 128) of a decoded or float one, from the channel chosen with
// set_channel.
class SndfileSource final : public BlockFileSource {
public:
    // A recording known to be of kind (which names it in the messages), read
    // on channel_choice: a number from 1, kChannelRight or kChannelMix.
    SndfileSource(RecordingKind kind, int32_t channel_choice) : kind(kind), channel_choice(channel_choice) {}
    ~SndfileSource() override { close(); }
    // Opens name, reads its stream's header and the first block; false with
    // a message for a file it cannot read.
    bool open(const char* name) override;
    // Frees the buffers, lets go of the stream and closes the file; always true.
    bool close() override;
    // True while a stream is open in the library: from a successful open to the close.
    bool holds_stream() const { return stream != nullptr; }

    const RecordingKind kind;
    const int32_t channel_choice;
    SampleFrameLayout layout;
    ChannelLevels levels;

protected:
    int32_t read_samples() override;

private:
    // The library's SNDFILE, opaque here so that a build without it compiles this header.
    void* stream = nullptr;
    uint8_t* frame_buffer = nullptr;  // frames as the library decodes them, little-endian
};

// True when libsndfile hands the frames of format (an SF_INFO format) out as
// floats rather than as 32-bit integers (builds with libsndfile only).
bool decodes_to_float(int format);
// True when this build reads FLAC, AIFF, Ogg and MP3 recordings.
bool sndfile_available();
// The kinds of recording this build reads, for --version: one line without its end.
std::string formats_read();
