#include "sources/wav_file_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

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
constexpr const char* kDataFirst =
    "wav file's data comes before its format chunk, which a pipe cannot go back for (give it as a file)";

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

// Reads a format chunk's fields through read (which answers whether it got
// all it was asked for), all of them before any is judged, so that a refusal
// can say what the file holds; returns the refusal, if any. Counts how many
// bytes of the chunk it read.
template <class Read>
Failure read_format(Read&& read, uint32_t size, WavFormat& format, uint32_t& bytes_read)
{
    uint8_t fields[kExtensibleFieldsSize];
    bytes_read = 0;
    if (size < kFormatFieldsSize || !read(fields, kFormatFieldsSize))
        return judged_failure(kShortFormat);
    bytes_read = kFormatFieldsSize;
    format = parse_format_fields(fields);
    if (format.extensible) {
        const uint32_t more = kExtensibleFieldsSize - kFormatFieldsSize;
        if (size < kExtensibleFieldsSize || !read(fields + kFormatFieldsSize, more))
            return judged_failure(kShortFormat);
        bytes_read = kExtensibleFieldsSize;
        parse_extensible_fields(fields, format);
    }
    return judge_format(format);
}
}  // namespace

Failure WavFileSource::walk_chunks(int64_t& data_start, uint32_t& data_size)
{
    uint8_t header[kRiffHeaderSize];
    if (std::fread(header, 1, sizeof header, file) != sizeof header ||
        std::memcmp(header, kRiffId, kChunkIdSize) != 0 ||
        std::memcmp(header + kChunkHeaderSize, kWaveId, kChunkIdSize) != 0)
        return judged_failure(kNotWav);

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
            const auto from_file = [this](uint8_t* to, uint32_t n) { return std::fread(to, 1, n, file) == n; };
            if (Failure refused = read_format(from_file, size, format, read))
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
        return judged_failure(kNoFormat);
    if (data_start < 0)
        return judged_failure(kNoData);
    return choose_layout(format);
}

bool WavFileSource::skip_stream(uint32_t count)
{
    uint8_t scrap[4096];
    while (count > 0) {
        const uint32_t part = count < sizeof scrap ? count : static_cast<uint32_t>(sizeof scrap);
        if (read_bytes(scrap, part) != part)
            return false;
        count -= part;
    }
    return true;
}

// As skip_pad_byte, looking ahead by reading and putting back what is not skipped.
void WavFileSource::skip_stream_pad_byte()
{
    uint8_t next[1 + kChunkIdSize];
    const size_t got = read_bytes(next, sizeof next);
    const bool padded = got == sizeof next && next[0] == 0 && looks_like_id(next + 1);
    put_back(next + (padded ? 1 : 0), got - (padded ? 1 : 0));
}

Failure WavFileSource::walk_stream()
{
    const auto take = [this](uint8_t* to, uint32_t n) { return read_bytes(to, n) == n; };
    uint8_t header[kRiffHeaderSize];
    if (!take(header, sizeof header) || std::memcmp(header, kRiffId, kChunkIdSize) != 0 ||
        std::memcmp(header + kChunkHeaderSize, kWaveId, kChunkIdSize) != 0)
        return judged_failure(kNotWav);

    WavFormat format;
    bool format_seen = false;
    for (;;) {
        uint8_t chunk[kChunkHeaderSize];
        if (!take(chunk, sizeof chunk))
            return judged_failure(format_seen ? kNoData : kNoFormat);
        const uint32_t size = little_endian(chunk + kChunkIdSize, 4);
        uint32_t read = 0;
        if (std::memcmp(chunk, kFormatId, kChunkIdSize) == 0) {
            if (Failure refused = read_format(take, size, format, read))
                return refused;
            format_seen = true;
        } else if (std::memcmp(chunk, kDataId, kChunkIdSize) == 0) {
            if (!format_seen)
                return judged_failure(kDataFirst);
            // A size left unknown by a recorder still writing: the samples run to the end.
            data_left = size == 0 || size == kSizeUnknown ? -1 : size;
            return choose_layout(format);
        }
        if (!skip_stream(size - read))
            return judged_failure(format_seen ? kNoData : kNoFormat);
        if (size % 2 != 0)
            skip_stream_pad_byte();
    }
}

Failure WavFileSource::choose_layout(const WavFormat& format)
{
    layout.is_float = format.tag == kFormatFloat;
    layout.sample_bytes = static_cast<int32_t>(format.bits / 8);
    if (Failure refused = choose_channel(channel_choice, static_cast<int32_t>(format.channels), "wav file", layout))
        return refused;
    levels.start(layout);
    sample_rate = static_cast<int32_t>(format.rate);
    return {};
}

bool WavFileSource::open(const char* name)
{
    if (!open_file(name))
        return false;
    int64_t data_start = -1;
    uint32_t data_size = 0;
    const bool as_it_comes = read_as_it_comes();
    if (Failure refused = as_it_comes ? walk_stream() : walk_chunks(data_start, data_size)) {
        close();
        return fail(std::move(refused));
    }
    if (!as_it_comes) {
        // Chunks after the data (text, tags, cue points) are not tape signal. A
        // size that is unknown or runs past the end belongs to a recording cut
        // short or still being written: everything there is is read.
        const int64_t length = file_length(file);
        const bool size_fits = data_size != 0 && data_size != kSizeUnknown && data_start + data_size <= length;
        data_left = size_fits ? data_size : -1;
    }

    if (!allocate_samples_and_frames(frame_buffer, layout.frame_bytes()))
        return false;
    if (!as_it_comes && !file_seek_to(file, data_start)) {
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
    const size_t bytes = read_bytes(frame_buffer, wanted);
    if (data_left >= 0)
        data_left -= static_cast<int64_t>(bytes);
    const auto frames = static_cast<int32_t>(bytes / frame_bytes);  // a partial last frame is dropped
    reduce_sample_frames(layout, frame_buffer, frames, samples);
    levels.follow(layout, frame_buffer, samples, frames);
    return frames;
}

bool WavFileSource::close()
{
    delete[] frame_buffer;
    frame_buffer = nullptr;
    return BlockFileSource::close();
}
