#include "sources/sample_frames.h"

#include <bit>
#include <cstddef>

namespace {
// Little-endian loads assembled byte by byte: the same on any host.
uint32_t load32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t load64(const uint8_t* p)
{
    return load32(p) | static_cast<uint64_t>(load32(p + 4)) << 32;
}

// floor(x * 128) clamped to -128..127, NaN as 0: a float sample as the top
// byte of the 16-bit sample of the same signal. Scaling by a power of two is
// exact, and the floor is taken by truncation within the range: the same
// bytes on every platform, and no library call.
template <class Float>
uint8_t float_to_sample(Float x)
{
    Float scaled = x == x ? x * Float(128) : Float(0);
    scaled = scaled < Float(127) ? scaled : Float(127);
    scaled = scaled > Float(-128) ? scaled : Float(-128);
    const auto whole = static_cast<int32_t>(scaled);
    return static_cast<uint8_t>(whole - (scaled < static_cast<Float>(whole) ? 1 : 0));
}

template <class Float>
Float load_float(const uint8_t* p)
{
    if constexpr (sizeof(Float) == 4)
        return std::bit_cast<float>(load32(p));
    else
        return std::bit_cast<double>(load64(p));
}

// An integer sample, signed, its top byte weighing 2^(8 * (bytes - 1)).
int32_t load_integer(const uint8_t* p, int32_t bytes)
{
    switch (bytes) {
    case 1:
        return p[0] - 128;  // 8-bit data are unsigned
    case 2:
        return static_cast<int16_t>(p[0] | p[1] << 8);
    case 3:
        // Shifted up to the top and back down, which carries the sign.
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                    static_cast<uint32_t>(p[2]) << 24) >>
               8;
    default:
        return static_cast<int32_t>(load32(p));
    }
}

// The top byte of each sample is its signed 8-bit value: no arithmetic at all.
void pick_integer(const SampleFrameLayout& l, const uint8_t* frames, int32_t count, uint8_t* samples)
{
    const size_t stride = static_cast<size_t>(l.frame_bytes());
    const uint8_t* top = frames + static_cast<size_t>(l.channel) * l.sample_bytes + (l.sample_bytes - 1);
    const uint8_t flip = l.sample_bytes == 1 ? 0x80 : 0x00;
    for (int32_t i = 0; i < count; ++i)
        samples[i] = top[static_cast<size_t>(i) * stride] ^ flip;
}

template <class Float>
void pick_float(const SampleFrameLayout& l, const uint8_t* frames, int32_t count, uint8_t* samples)
{
    const size_t stride = static_cast<size_t>(l.frame_bytes());
    const uint8_t* first = frames + static_cast<size_t>(l.channel) * sizeof(Float);
    for (int32_t i = 0; i < count; ++i)
        samples[i] = float_to_sample(load_float<Float>(first + static_cast<size_t>(i) * stride));
}

// Four 32-bit floats at a time, the commonest float layout, in the compiler's
// vector types: the arithmetic of float_to_sample lane by lane (true compares
// to -1), about twice as fast as one at a time.
using Floats4 [[gnu::vector_size(16)]] = float;
using Ints4 [[gnu::vector_size(16)]] = int32_t;

Ints4 floats_to_samples(Floats4 x)
{
    Floats4 scaled = x * 128.0f;
    scaled = scaled == scaled ? scaled : 0.0f;
    scaled = scaled < 127.0f ? scaled : 127.0f;
    scaled = scaled > -128.0f ? scaled : -128.0f;
    const Ints4 whole = __builtin_convertvector(scaled, Ints4);
    return whole + (scaled < __builtin_convertvector(whole, Floats4));
}

void pick_float32(const SampleFrameLayout& l, const uint8_t* frames, int32_t count, uint8_t* samples)
{
    constexpr int32_t kLanes = 4;
    const size_t stride = static_cast<size_t>(l.frame_bytes());
    const uint8_t* p = frames + static_cast<size_t>(l.channel) * sizeof(float);
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes, p += kLanes * stride) {
        const Floats4 x = {load_float<float>(p), load_float<float>(p + stride), load_float<float>(p + 2 * stride),
                           load_float<float>(p + 3 * stride)};
        const Ints4 lanes = floats_to_samples(x);
        for (int32_t lane = 0; lane < kLanes; ++lane)
            samples[i + lane] = static_cast<uint8_t>(lanes[lane]);
    }
    for (; i < count; ++i, p += stride)
        samples[i] = float_to_sample(load_float<float>(p));
}

// The mean of the whole samples, then its top byte, so no channel's low bits are lost before the sum.
void mix_integer(const SampleFrameLayout& l, const uint8_t* frames, int32_t count, uint8_t* samples)
{
    const int shift = 8 * (l.sample_bytes - 1);
    const uint8_t* p = frames;
    for (int32_t i = 0; i < count; ++i) {
        int64_t sum = 0;
        for (int32_t c = 0; c < l.channels; ++c, p += l.sample_bytes)
            sum += load_integer(p, l.sample_bytes);
        // Floor division, first by the top byte's weight, then by the channels.
        const int64_t top = sum >> shift;
        int64_t mean = top / l.channels;
        if (mean * l.channels > top)
            --mean;
        samples[i] = static_cast<uint8_t>(mean);
    }
}

// Summed in double whatever the width, so the mean of floats loses nothing.
template <class Float>
void mix_float(const SampleFrameLayout& l, const uint8_t* frames, int32_t count, uint8_t* samples)
{
    const uint8_t* p = frames;
    for (int32_t i = 0; i < count; ++i) {
        double sum = 0.0;
        for (int32_t c = 0; c < l.channels; ++c, p += sizeof(Float))
            sum += load_float<Float>(p);
        samples[i] = float_to_sample(sum / l.channels);
    }
}
}  // namespace

void reduce_sample_frames(const SampleFrameLayout& layout, const uint8_t* frames, int32_t count, uint8_t* samples)
{
    const bool is_double = layout.sample_bytes == 8;
    if (!layout.is_float) {
        if (layout.mix)
            mix_integer(layout, frames, count, samples);
        else
            pick_integer(layout, frames, count, samples);
    } else if (layout.mix) {
        if (is_double)
            mix_float<double>(layout, frames, count, samples);
        else
            mix_float<float>(layout, frames, count, samples);
    } else if (is_double) {
        pick_float<double>(layout, frames, count, samples);
    } else {
        pick_float32(layout, frames, count, samples);
    }
}
