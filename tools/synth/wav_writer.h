#pragma once

// RIFF WAVE files (PCM, format tag 1, little-endian), with the odd chunk layouts that real
// recorders produce, so that readers can be tested against them.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace synth {

enum class RightChannel {
    Silence,  // the centre value throughout
    Other,    // a steady tone unlike the tape signal, so a reader that takes or mixes in
              // the right channel fails to decode
};

struct WavOptions {
    int sample_rate = 44100;
    int bits = 16;     // 8 (unsigned, centre 128) or 16 (signed)
    int channels = 1;  // 1, or 2 with the tape signal on the left
    RightChannel right = RightChannel::Silence;
    double other_tone_hz = 1000.0;  // the Other right channel
    double other_amplitude = 0.5;

    bool chunk_before_fmt = false;  // a 28-byte "JUNK" chunk between the RIFF header and "fmt "
    bool fmt_after_data = false;    // "data" first, then "fmt "
    bool text_after_data = false;   // a "LIST" chunk holding "INFO" text after "data"
    bool streamed = false;          // RIFF and data sizes 0xFFFFFFFF, as a recorder leaves them
                                    // before it knows the length; "data" must then come last
};

// The whole file in memory. Odd-sized chunks get the RIFF pad byte. Throws
// std::invalid_argument on bits other than 8/16, channels other than 1/2, a rate <= 0, or
// streamed with anything after the data; std::length_error when the data exceeds 4 GiB.
std::vector<uint8_t> to_wav_bytes(std::span<const float> left, const WavOptions& o);

// Writes to_wav_bytes(left, o) to path; false when the file cannot be written.
bool write_wav(const std::filesystem::path& path, std::span<const float> left, const WavOptions& o);

}  // namespace synth
