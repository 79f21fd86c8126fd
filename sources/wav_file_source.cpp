#include "sources/wav_file_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/system.h"

namespace {
constexpr char kRiffId[4] = {'R', 'I', 'F', 'F'};
constexpr char kWaveId[4] = {'W', 'A', 'V', 'E'};
constexpr char kFormatId[4] = {'f', 'm', 't', ' '};
constexpr char kDataId[4] = {'d', 'a', 't', 'a'};
constexpr int kChunkIdSize = 4;
constexpr int kChunkHeaderSize = kChunkIdSize + 4;                // id, then a 32-bit size
constexpr int kRiffHeaderSize = kChunkHeaderSize + kChunkIdSize;  // "RIFF", a size, "WAVE"
// A data size that recorders leave when they write the header before the length is known.
constexpr uint32_t kSizeUnknown = 0xFFFFFFFF;

constexpr const char* kNotWav = "doesn't appear to be a valid wav file";
constexpr const char* kShortFormat = "wav file format chunk is incomplete";
constexpr const char* kNoFormat = "wav file has no format chunk";
constexpr const char* kNoData = "wav file has no data chunk";

// The largest distance from the centre line among count samples.
int peak_level(const uint8_t* samples, int32_t count)
{
    int peak = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int sample = static_cast<int8_t>(samples[i]);
        peak = std::max(peak, sample < 0 ? -sample : sample);
    }
    return peak;
}

bool looks_like_id(const uint8_t* p)
{
    for (int i = 0; i < kChunkIdSize; ++i) {
        if (p[i] < 0x20 || p[i] > 0x7E)
            return false;
    }
    return true;
}

// RIFF pads a chunk of odd size to an even length, but some writers leave the
// pad byte out: one byte is skipped only when it is 0 and a chunk id follows.
void skip_pad_byte(FILE* file)
{
    const int64_t at = file_tell(file);
    uint8_t next[1 + kChunkIdSize];
    const bool padded =
        std::fread(next, 1, sizeof next, file) == sizeof next && next[0] == 0 && looks_like_id(next + 1);
    file_seek_to(file, padded ? at + 1 : at);
}

// Reads a format chunk's fields, all of them before any is judged, so that a
// refusal can say what the file holds; returns the refusal, or null. Counts
// how many bytes of the chunk it read.
const char* read_format(FILE* file, uint32_t size, WavFormat& format, uint32_t& read, char* message,
                        size_t message_size)
{
    uint8_t fields[kExtensibleFieldsSize];
    read = 0;
    if (size < kFormatFieldsSize || std::fread(fields, 1, kFormatFieldsSize, file) != kFormatFieldsSize)
        return kShortFormat;
    read = kFormatFieldsSize;
    format = parse_format_fields(fields);
    if (format.extensible) {
        const uint32_t more = kExtensibleFieldsSize - kFormatFieldsSize;
        if (size < kExtensibleFieldsSize || std::fread(fields + kFormatFieldsSize, 1, more, file) != more)
            return kShortFormat;
        read = kExtensibleFieldsSize;
        parse_extensible_fields(fields, format);
    }
    return judge_format(format, message, message_size);
}
}  // namespace

const char* WavFileSource::walk_chunks(int64_t& data_start, uint32_t& data_size)
{
    uint8_t header[kRiffHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, kRiffId, kChunkIdSize) != 0 ||
        std::memcmp(header + kChunkHeaderSize, kWaveId, kChunkIdSize) != 0)
        return kNotWav;

    WavFormat format;
    bool format_seen = false;
    data_start = -1;
    // Every step moves forward by at least the 8-byte chunk header, so the
    // walk ends at the end of the file whatever the sizes say.
    for (;;) {
        uint8_t chunk[kChunkHeaderSize];
        if (std::feof(file) || std::fread(chunk, 1, sizeof chunk, file) != sizeof chunk)
            break;
        const uint32_t size = little_endian(chunk + kChunkIdSize, 4);
        uint32_t read = 0;
        if (std::memcmp(chunk, kFormatId, kChunkIdSize) == 0) {
            if (const char* refused = read_format(file, size, format, read, refusal, sizeof refusal))
                return refused;
            format_seen = true;
        } else if (std::memcmp(chunk, kDataId, kChunkIdSize) == 0) {
            data_start = file_tell(file);
            data_size = size;
        }
        if (!file_skip(file, size - read))
            break;
        if (size % 2 != 0)
            skip_pad_byte(file);
    }

    if (!format_seen)
        return kNoFormat;
    if (data_start < 0)
        return kNoData;
    return choose_layout(format);
}

const char* WavFileSource::choose_layout(const WavFormat& format)
{
    layout.is_float = format.tag == kFormatFloat;
    layout.sample_bytes = static_cast<int32_t>(format.bits / 8);
    layout.channels = static_cast<int32_t>(format.channels);
    // A file of one channel gives it whatever was chosen, unless a number names another.
    layout.mix = channel_choice == kChannelMix && layout.channels > 1;
    layout.channel = 0;
    if (channel_choice == kChannelRight && layout.channels > 1) {
        layout.channel = 1;
    } else if (channel_choice > layout.channels) {
        std::snprintf(refusal, sizeof refusal, "wav file has %d channel%s; there is no channel %d to take with -c",
                      layout.channels, layout.channels == 1 ? "" : "s", channel_choice);
        return refusal;
    } else if (channel_choice >= 1) {
        layout.channel = channel_choice - 1;
    }
    used_channel_peak = other_channel_peak = 0;
    other_channel = layout.channels > 1 && !layout.mix ? (layout.channel == 0 ? 1 : 0) : -1;
    sample_rate = static_cast<int32_t>(format.rate);
    return nullptr;
}

bool WavFileSource::open(const char* name)
{
    if (!open_file(name))
        return false;
    int64_t data_start = -1;
    uint32_t data_size = 0;
    if (const char* refused = walk_chunks(data_start, data_size)) {
        close();
        return fail(refused);
    }
    // Chunks after the data (text, tags, cue points) are not tape signal. A
    // size that is unknown or runs past the end belongs to a recording cut
    // short or still being written: everything there is is read.
    const int64_t length = file_length(file);
    const bool size_fits = data_size != 0 && data_size != kSizeUnknown && data_start + data_size <= length;
    data_left = size_fits ? data_size : -1;

    if (!allocate_samples())
        return false;
    frame_buffer = new (std::nothrow) uint8_t[static_cast<size_t>(layout.frame_bytes()) * kBlockSamples];
    if (!frame_buffer) {
        close();
        return fail(kNoMemory);
    }
    if (!file_seek_to(file, data_start)) {
        close();
        return fail(kNotWav);
    }
    start();
    return true;
}

int32_t WavFileSource::read_samples()
{
    const size_t frame_bytes = static_cast<size_t>(layout.frame_bytes());
    size_t wanted = frame_bytes * kBlockSamples;
    if (data_left >= 0 && static_cast<uint64_t>(data_left) < wanted)
        wanted = static_cast<size_t>(data_left);
    const size_t bytes = read_input(file, frame_buffer, wanted);
    if (data_left >= 0)
        data_left -= static_cast<int64_t>(bytes);
    const auto frames = static_cast<int32_t>(bytes / frame_bytes);  // a partial last frame is dropped
    reduce_sample_frames(layout, frame_buffer, frames, samples);
    // Once the channel read carries a signal the levels say nothing more.
    if (used_channel_peak >= kSignalLevel)
        return frames;
    used_channel_peak = std::max(used_channel_peak, peak_level(samples, frames));
    if (other_channel >= 0 && other_channel_peak < kSignalLevel) {
        // A glimpse of each block is enough to tell a signal from silence.
        constexpr int32_t kGlimpse = 4096;
        uint8_t other[kGlimpse];
        SampleFrameLayout other_layout = layout;
        other_layout.channel = other_channel;
        const int32_t looked_at = std::min(frames, kGlimpse);
        reduce_sample_frames(other_layout, frame_buffer, looked_at, other);
        other_channel_peak = std::max(other_channel_peak, peak_level(other, looked_at));
    }
    return frames;
}

bool WavFileSource::close()
{
    delete[] frame_buffer;
    frame_buffer = nullptr;
    return BlockFileSource::close();
}
