#include "sources/sndfile_source.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "sources/wav_format.h"

namespace {
SNDFILE* as_stream(void* stream)
{
    return static_cast<SNDFILE*>(stream);
}

// The bytes each value takes in the frame buffer: a 64-bit float file is read
// as doubles, so that it gives what the same WAV file gives.
int32_t sample_bytes(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_DOUBLE:
        return 8;
    default:
        return 4;
    }
}

// reduce_sample_frames reads little-endian bytes; the library writes the host's.
void to_little_endian(uint8_t* bytes, size_t count, int32_t width)
{
    if constexpr (std::endian::native == std::endian::big) {
        for (size_t at = 0; at + static_cast<size_t>(width) <= count; at += static_cast<size_t>(width))
            std::reverse(bytes + at, bytes + at + width);
    }
}

// Up to frames frames into buffer, as the layout says; fewer only at the end of the stream or on an error.
sf_count_t read_frames(SNDFILE* stream, const SampleFrameLayout& layout, uint8_t* buffer, sf_count_t frames)
{
    const size_t frame_bytes = static_cast<size_t>(layout.frame_bytes());
    sf_count_t total = 0;
    while (total < frames) {
        uint8_t* at = buffer + static_cast<size_t>(total) * frame_bytes;
        const sf_count_t wanted = frames - total;
        sf_count_t got = 0;
        if (!layout.is_float)
            got = sf_readf_int(stream, reinterpret_cast<int*>(at), wanted);
        else if (layout.sample_bytes == 8)
            got = sf_readf_double(stream, reinterpret_cast<double*>(at), wanted);
        else
            got = sf_readf_float(stream, reinterpret_cast<float*>(at), wanted);
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

// The library's reason, without the full stop some of its messages end with.
std::string reason_of(SNDFILE* stream)
{
    std::string reason = sf_strerror(stream);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\n'))
        reason.pop_back();
    return reason;
}

// Sets layout for the stream opened with info; the refusal when there is
// none or it cannot be read.
Failure judge_stream(SNDFILE* stream, const SF_INFO& info, RecordingKind kind, int32_t choice,
                     SampleFrameLayout& layout)
{
    const std::string what = std::string(kind_name(kind)) + " file";
    if (!stream)
        return judged_failure(std::string("could not read the ") + kind_name(kind) + " recording (" +
                              reason_of(nullptr) + ")");
    if (info.channels < 1 || info.channels > static_cast<int>(kMaxChannels))
        return judged_failure(what + " has " + std::to_string(info.channels) + " channels; only files of 1 to " +
                              std::to_string(kMaxChannels) + " channels are read");
    if (info.samplerate < 1 || info.samplerate > static_cast<int>(kMaxSampleRate))
        return judged_failure(what + " has a sample rate of " + std::to_string(info.samplerate) + "; only 1 to " +
                              std::to_string(kMaxSampleRate) + " samples a second are read");
    layout.is_float = decodes_to_float(info.format);
    layout.sample_bytes = sample_bytes(info.format);
    return choose_channel(choice, info.channels, what.c_str(), layout);
}
}  // namespace

// Lossy codecs decode to floats, which floor(x * 128) makes into samples as
// for a float WAV file; integer samples (and what decodes to them, as A-law)
// are read as 32-bit integers, whose top byte is that of the sample stored.
bool decodes_to_float(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
    case SF_FORMAT_MPEG_LAYER_I:
    case SF_FORMAT_MPEG_LAYER_II:
    case SF_FORMAT_MPEG_LAYER_III:
        return true;
    default:
        return false;
    }
}

bool SndfileSource::open(const char* name)
{
    if (!open_file(name))
        return false;
    SF_INFO info{};
    // The library reads through the descriptor; the file closes it.
    stream = sf_open_fd(fileno(file), SFM_READ, &info, SF_FALSE);
    if (Failure refused = judge_stream(as_stream(stream), info, kind, channel_choice, layout)) {
        close();
        return fail(std::move(refused));
    }
    levels.start(layout);
    sample_rate = info.samplerate;

    if (!allocate_samples_and_frames(frame_buffer, layout.frame_bytes()))
        return false;
    start();
    return true;
}

int32_t SndfileSource::read_samples()
{
    const auto frames = static_cast<int32_t>(read_frames(as_stream(stream), layout, frame_buffer, kBlockSamples));
    to_little_endian(frame_buffer, static_cast<size_t>(frames) * static_cast<size_t>(layout.frame_bytes()),
                     layout.sample_bytes);
    reduce_sample_frames(layout, frame_buffer, frames, samples);
    levels.follow(layout, frame_buffer, samples, frames);
    return frames;
}

bool SndfileSource::close()
{
    if (stream)
        sf_close(as_stream(stream));
    stream = nullptr;
    delete[] frame_buffer;
    frame_buffer = nullptr;
    return BlockFileSource::close();
}

bool sndfile_available()
{
    return true;
}

std::string formats_read()
{
    return std::string("WAV, FLAC, AIFF, Ogg (Vorbis, Opus) and MP3 recordings (all but WAV through ") +
           sf_version_string() + "), CSW files and raw 8-bit samples";
}
