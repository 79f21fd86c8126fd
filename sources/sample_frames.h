#pragma once
#include <cstdint>

// How sample frames (one sample of every channel, as WAV and libsndfile give
// them; not the tape's frames of bits) become one signed 8-bit sample
// each, whatever their width, encoding and number of channels.

struct SampleFrameLayout {
    bool is_float = false;     // IEEE float; else integer, unsigned when 8-bit
    int32_t sample_bytes = 1;  // 1 to 4 for integers, 4 or 8 for floats
    int32_t channels = 1;
    int32_t channel = 0;  // the channel taken, from 0
    bool mix = false;     // the mean of every channel instead of one

    int32_t frame_bytes() const { return sample_bytes * channels; }
};

// Writes one sample for each of count frames: the top byte of an integer
// sample (8-bit data turned signed), floor(x * 128) of a float x clamped to
// -128..127; with mix, the same of the channels' mean.
void reduce_sample_frames(const SampleFrameLayout& layout, const uint8_t* frames, int32_t count, uint8_t* samples);
