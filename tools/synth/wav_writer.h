#pragma once

// RIFF WAVE files in the layouts that sound cards, field recorders and sound
// editors produce (integer or float samples of any common width, plain or
// extensible format, up to 8 channels, odd chunks, metadata after the data,
// sizes left unfilled), so that readers can be tested against them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace synth {

enum class Encoding { Integer, Float };

// What the channels other than the tape's hold.
enum class OtherChannels {
    Silence,  // the centre value throughout
    Other,    // a steady tone unlike the tape signal, so a reader that takes or mixes in
              // another channel fails to decode
    Mixed,    // every channel, the tape's too, holds the tape plus the tone at a phase of
              // its own, spread evenly so that the tones cancel in the channels' mean:
              // only the mean gives the tape back
};

// What the data chunk's size field (and the RIFF size with it) says.
enum class DataSize {
    Exact,       // the bytes that follow
    Unknown,     // 0xFFFFFFFF, as a recorder leaves it before it knows the length
    Zero,        // 0, likewise
    PastTheEnd,  // more than the file holds, as in a recording cut short
};

struct WavOptions {
    int sample_rate = 44100;
    Encoding encoding = Encoding::Integer;
    int bits = 16;            // integer: 8 (unsigned, centre 128), 16, 24 or 32; float: 32 or 64,
                              // holding the 24-bit samples over 2^23
    bool extensible = false;  // format tag 0xFFFE with the sub-format's GUID, rather than 1 or 3
    int channels = 1;         // 1 to 8
    int tape_channel = 0;     // the channel that holds the tape, from 0
    OtherChannels others = OtherChannels::Silence;
    double other_tone_hz = 1000.0;  // the tone of Other and Mixed
    double other_amplitude = 0.5;

    bool chunk_before_fmt = false;         // a 28-byte "JUNK" chunk between the RIFF header and "fmt "
    bool odd_chunk_before_data = false;    // an "iXML" chunk of odd size between "fmt " and "data"
    bool pad_odd_chunks = true;            // false: no pad byte after a chunk of odd size, as some
                                           // writers leave it out
    bool fmt_after_data = false;           // "data" first, then "fmt "
    bool text_after_data = false;          // a "LIST" chunk holding "INFO" text after "data"
    bool tags_after_data = false;          // an "id3 " chunk of odd size and a "cue " chunk after "data"
    DataSize data_size = DataSize::Exact;  // other than Exact: "data" must come last
};

// The whole file in memory, the tape's samples (nominally -1..1) on the channels as
// asked. Throws std::invalid_argument on a width the encoding does not have, channels
// outside 1..8, a tape channel outside them, Mixed with one channel, a rate <= 0, or a
// data size other than Exact with anything after the data; std::length_error when the
// data exceeds 4 GiB.
std::vector<uint8_t> to_wav_bytes(std::span<const float> tape, const WavOptions& o);

// Writes to_wav_bytes(tape, o) to path; false when the file cannot be written.
bool write_wav(const std::filesystem::path& path, std::span<const float> tape, const WavOptions& o);

}  // namespace synth
