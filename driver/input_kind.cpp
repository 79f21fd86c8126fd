#include "driver/input_kind.h"

#include "driver/startup_objects.h"
#include "sources/recording_kind.h"

SoundSource* source_for_input(const char* name)
{
    RecordingKind kind = kind_of_file(name);
    if (const char* refusal = not_a_recording(kind)) {
        refused_source.set_refusal(refusal);
        return &refused_source;
    }
    if (kind == RecordingKind::kUnknown)
        kind = kind_from_name(name);
    if (kind == RecordingKind::kVoc)
        return &voc_source;
    if (kind == RecordingKind::kWav)
        return &wav_source;
    if (read_through_sndfile(kind)) {
        sndfile_source.set_kind(kind);
        // -c is kept with the WAV reader; it applies to these recordings alike.
        sndfile_source.set_channel(wav_source.channel_choice);
        return &sndfile_source;
    }
    return &raw_source;
}
