#include "driver/input_kind.h"

#include "sources/raw_file_source.h"
#include "sources/recording_kind.h"
#include "sources/refused_source.h"
#include "sources/sndfile_source.h"
#include "sources/soundcard_source.h"
#include "sources/voc_file_source.h"
#include "sources/wav_file_source.h"

namespace {
RecordingKind recording_kind(const char* name)
{
    const RecordingKind kind = kind_of_file(name);
    return kind == RecordingKind::kUnknown ? kind_from_name(name) : kind;
}

InputKind kind_of(RecordingKind kind)
{
    if (not_a_recording(kind))
        return InputKind::kRefused;
    if (kind == RecordingKind::kVoc)
        return InputKind::kVoc;
    if (kind == RecordingKind::kWav)
        return InputKind::kWav;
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
    default:
        return std::make_unique<RawFileSource>(settings.raw_rate, settings.raw_signed);
    }
}
