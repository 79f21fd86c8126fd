#include "driver/input_kind.h"

#include <utility>
#include <vector>

#include "sources/csw_file_source.h"
#include "sources/raw_file_source.h"
#include "sources/recording_kind.h"
#include "sources/refused_source.h"
#include "sources/sndfile_source.h"
#include "sources/soundcard_source.h"
#include "sources/standard_streams.h"
#include "sources/voc_file_source.h"
#include "sources/wav_file_source.h"

namespace {
RecordingKind recording_kind(const char* name)
{
    const RecordingKind kind = kind_of_file(name);
    return kind == RecordingKind::kUnknown ? kind_from_name(name) : kind;
}

// What standard input cannot be read as: the kinds libsndfile reads, which want a file to go back in.
const char* not_from_a_pipe(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::kFlac:
        return "a FLAC recording is not read from standard input (give the file's name with -i)";
    case RecordingKind::kAiff:
        return "an AIFF recording is not read from standard input (give the file's name with -i)";
    case RecordingKind::kOgg:
        return "an Ogg recording is not read from standard input (give the file's name with -i)";
    default:
        return "an MP3 recording is not read from standard input (give the file's name with -i)";
    }
}

// -i -: told by its first bytes, which are then handed to the reader; what
// has no signature is raw samples, as there is no name to go by.
std::unique_ptr<SoundSource> standard_input_source(const Settings& settings)
{
    std::vector<uint8_t> head = read_head(stdin, kKindHeadSize);
    const RecordingKind kind = kind_from_head(head.data(), head.size());
    if (not_a_recording(kind))
        return std::make_unique<RefusedSource>(not_a_recording(kind));
    if (read_through_sndfile(kind))
        return std::make_unique<RefusedSource>(not_from_a_pipe(kind));
    std::unique_ptr<BlockFileSource> source;
    if (kind == RecordingKind::kWav)
        source = std::make_unique<WavFileSource>(settings.channel);
    else if (kind == RecordingKind::kCsw)
        source = std::make_unique<CswFileSource>();
    else
        source = std::make_unique<RawFileSource>(settings.raw_rate, settings.raw_signed);
    source->hand_first(std::move(head));
    return source;
}

InputKind kind_of(RecordingKind kind)
{
    if (not_a_recording(kind))
        return InputKind::kRefused;
    if (kind == RecordingKind::kVoc)
        return InputKind::kVoc;
    if (kind == RecordingKind::kWav)
        return InputKind::kWav;
    if (kind == RecordingKind::kCsw)
        return InputKind::kCsw;
    if (read_through_sndfile(kind))
        return InputKind::kSndfile;
    return InputKind::kRaw;
}
}  // namespace

InputKind input_kind(const char* name)
{
    return kind_of(recording_kind(name));
}

std::unique_ptr<SoundSource> make_source(const char* name, const Settings& settings)
{
    if (!name)
        return std::make_unique<SoundcardSource>(settings.device_name);
    if (names_standard_stream(name))
        return standard_input_source(settings);
    const RecordingKind kind = recording_kind(name);
    switch (kind_of(kind)) {
    case InputKind::kRefused:
        return std::make_unique<RefusedSource>(not_a_recording(kind));
    case InputKind::kVoc:
        return std::make_unique<VocFileSource>();
    case InputKind::kWav:
        return std::make_unique<WavFileSource>(settings.channel);
    case InputKind::kSndfile:
        return std::make_unique<SndfileSource>(kind, settings.channel);
    case InputKind::kCsw:
        return std::make_unique<CswFileSource>();
    default:
        return std::make_unique<RawFileSource>(settings.raw_rate, settings.raw_signed);
    }
}
