#include "sources/wav_file_source.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sources/platform.h"

namespace {
constexpr char kRiffId[4] = {'R', 'I', 'F', 'F'};
constexpr char kWaveId[4] = {'W', 'A', 'V', 'E'};
constexpr char kFormatId[4] = {'f', 'm', 't', ' '};
constexpr char kDataId[4] = {'d', 'a', 't', 'a'};
constexpr int kRiffHeaderSize = 12;
constexpr uint16_t kFormatPcm = 1;
// The fields read from a format chunk: tag, channels, rate, 6 skipped, bits.
constexpr uint32_t kFormatFieldsSize = 16;
constexpr uint32_t kSkippedFormatBytes = 6;

constexpr const char* kNotWav = "doesn't appear to be a valid wav file";
constexpr const char* kBadFormat = "wav file uses unsupported data format";
constexpr const char* kBadChannels = "wav file neither stereo nor mono";
constexpr const char* kBadBits = "wav file neither 8 nor 16 bit";
constexpr const char* kShortFormat = "wav file format chunk is incomplete";
constexpr const char* kNoFormat = "wav file has no format chunk";
constexpr const char* kNoData = "wav file has no data chunk";

// The largest distance from the centre line among count samples every stride bytes.
int peak_level(const uint8_t* bytes, int32_t stride, int32_t count, bool is_unsigned)
{
    int peak = 0;
    for (int32_t i = 0; i < count; ++i) {
        int sample = static_cast<int8_t>(bytes[static_cast<size_t>(i) * stride] ^ (is_unsigned ? 0x80 : 0));
        peak = std::max(peak, sample < 0 ? -sample : sample);
    }
    return peak;
}

uint32_t little_endian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

// Reads a little-endian field of 2 or 4 bytes; false when the file ends first.
bool read_field(FILE* file, int bytes, uint32_t& value)
{
    uint8_t raw[4];
    if (std::fread(raw, 1, bytes, file) != static_cast<size_t>(bytes))
        return false;
    value = little_endian(raw, bytes);
    return true;
}

struct Format {
    bool seen = false;
    bool stereo = false;
    bool sixteen_bit = false;
};

// Reads the 16 bytes of format fields, testing each as it comes; returns the
// refusal, or null. The rate is stored as soon as it is read.
const char* read_format(FILE* file, uint32_t size, Format& format, int32_t& sample_rate)
{
    if (size < kFormatFieldsSize)
        return kShortFormat;
    uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
    uint8_t skipped[kSkippedFormatBytes];
    if (!read_field(file, 2, tag))
        return kShortFormat;
    if (tag != kFormatPcm)
        return kBadFormat;
    if (!read_field(file, 2, channels))
        return kShortFormat;
    if (channels != 1 && channels != 2)
        return kBadChannels;
    if (!read_field(file, 4, rate))
        return kShortFormat;
    sample_rate = static_cast<int32_t>(rate);
    if (std::fread(skipped, 1, sizeof skipped, file) != sizeof skipped || !read_field(file, 2, bits))
        return kShortFormat;
    if (bits != 8 && bits != 16)
        return kBadBits;
    format.seen = true;
    format.stereo = channels == 2;
    format.sixteen_bit = bits == 16;
    return nullptr;
}
}  // namespace

const char* WavFileSource::walk_chunks(int64_t& data_start)
{
    uint8_t header[kRiffHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header || std::memcmp(header, kRiffId, 4) != 0 ||
        std::memcmp(header + 8, kWaveId, 4) != 0)
        return kNotWav;

    Format format;
    data_start = -1;
    // Every step moves forward by at least the 8-byte chunk header, so the
    // walk ends at the end of the file whatever the sizes say.
    for (;;) {
        uint8_t chunk[8];
        if (std::feof(file) || std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk)
            break;
        const uint32_t size = little_endian(chunk + 4, 4);
        uint32_t rest = size;
        if (std::memcmp(chunk, kFormatId, 4) == 0) {
            if (const char* refusal = read_format(file, size, format, sample_rate))
                return refusal;
            rest -= kFormatFieldsSize;
        } else if (std::memcmp(chunk, kDataId, 4) == 0) {
            data_start = file_tell(file);
        }
        if (!file_skip(file, rest))
            break;
    }

    if (!format.seen)
        return kNoFormat;
    if (data_start < 0)
        return kNoData;
    is_unsigned = !format.sixteen_bit;
    channels = format.stereo ? 2 : 1;
    used_channel_peak = other_channel_peak = 0;
    frame_stride = (format.stereo ? 2 : 1) * (format.sixteen_bit ? 2 : 1);
    // Little-endian 16-bit samples: the high byte, which is the signed 8-bit value, comes second.
    byte_offset = format.sixteen_bit ? 1 : 0;
    return nullptr;
}

bool WavFileSource::open(const char* name)
{
    if (!open_file(name))
        return false;
    int64_t data_start = -1;
    if (const char* refusal = walk_chunks(data_start)) {
        close();
        error_message = refusal;
        return false;
    }
    if (!allocate_samples())
        return false;
    frame_buffer = new (std::nothrow) uint8_t[static_cast<size_t>(frame_stride) * kBlockSamples];
    if (!frame_buffer) {
        close();
        error_message = kNoMemory;
        return false;
    }
    if (!file_seek_to(file, data_start)) {
        close();
        error_message = kNotWav;
        return false;
    }
    start();
    return true;
}

int32_t WavFileSource::read_samples()
{
    const size_t bytes = read_input(file, frame_buffer, static_cast<size_t>(frame_stride) * kBlockSamples);
    const auto frames = static_cast<int32_t>(bytes / frame_stride);  // a partial last frame is dropped
    const uint8_t* from = frame_buffer + byte_offset;
    for (int32_t i = 0; i < frames; ++i)
        samples[i] = from[static_cast<size_t>(i) * frame_stride];
    if (is_unsigned)
        unsigned_to_signed(samples, frames);
    used_channel_peak = std::max(used_channel_peak, peak_level(samples, 1, frames, false));
    if (channels == 2)
        other_channel_peak =
            std::max(other_channel_peak, peak_level(from + frame_stride / 2, frame_stride, frames, is_unsigned));
    return frames;
}

bool WavFileSource::close()
{
    delete[] frame_buffer;
    frame_buffer = nullptr;
    return BlockFileSource::close();
}
