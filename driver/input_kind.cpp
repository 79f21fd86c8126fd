/*
 * Chooses the reader for each input. A file named on the command line is known by its first bytes,
 * or by its name when they say nothing; that kind is mapped to an InputKind and then to a source,
 * and a null name is the sound card. An input read as it comes (standard input, a FIFO, a device)
 * cannot be read twice, so its head is taken once and handed with the open stream to a reader that
 * accepts both. Kinds that want a file to go back in are refused with a message naming -i.
 */
#include "driver/input_kind.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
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
    // Content wins over the name: a file whose head says WAV is read as WAV whatever its
    // extension, and the name decides only on kUnknown.
    const RecordingKind kind = kind_of_file(name);
    return kind == RecordingKind::kUnknown ? kind_from_name(name) : kind;
}

InputKind kind_of(RecordingKind kind)
{
    // Order matters: refusal first, then the program's own readers, then the kinds read through
    // libsndfile, and raw samples take whatever is left.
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

// What an input read as it comes cannot be read as: the kinds libsndfile
// reads, which want a file to go back in.
const char* not_from_a_pipe(RecordingKind kind, bool standard_input)
{
    switch (kind) {
    case RecordingKind::kFlac:
        return standard_input ? "a FLAC recording is not read from standard input (give the file's name with -i)"
                              : "a FLAC recording is not read through a pipe (give the file's name with -i)";
    case RecordingKind::kAiff:
        return standard_input ? "an AIFF recording is not read from standard input (give the file's name with -i)"
                              : "an AIFF recording is not read through a pipe (give the file's name with -i)";
    case RecordingKind::kOgg:
        return standard_input ? "an Ogg recording is not read from standard input (give the file's name with -i)"
                              : "an Ogg recording is not read through a pipe (give the file's name with -i)";
    // MP3 and any other kind read through libsndfile that is not named above get the MP3 wording.
    default:
        return standard_input ? "an MP3 recording is not read from standard input (give the file's name with -i)"
                              : "an MP3 recording is not read through a pipe (give the file's name with -i)";
    }
}

// An input read as it comes, opened: told by its first bytes, which are then
// handed to the reader with the input itself. What has no signature goes by
// name (raw samples when it has none that says more), as a file does.
std::unique_ptr<SoundSource> told_by_its_head(FILE* file, const char* name, const Settings& settings)
{
    // Standard input is never named for its kind, never handed over as an opened file and never
    // closed here.
    const bool standard_input = file == stdin;
    // These bytes are gone from the input once read, so hand_first passes them on to be read
    // before the rest.
    std::vector<uint8_t> head = read_head(file, kKindHeadSize);
    RecordingKind kind = kind_from_head(head.data(), head.size());
    if (kind == RecordingKind::kUnknown && !standard_input)
        kind = kind_from_name(name);
    const InputKind input = kind_of(kind);
    // Only these three readers take an open stream plus its head; every other kind ends without
    // one.
    if (input == InputKind::kWav || input == InputKind::kCsw || input == InputKind::kRaw) {
        std::unique_ptr<BlockFileSource> source;
        if (input == InputKind::kWav)
            source = std::make_unique<WavFileSource>(settings.channel);
        else if (input == InputKind::kCsw)
            source = std::make_unique<CswFileSource>();
        else
            source = std::make_unique<RawFileSource>(settings.raw_rate, settings.raw_signed);
        // Error number 0 marks an open that succeeded, as against the failed open passed with
        // errno in open_as_it_comes.
        if (!standard_input)
            source->hand_opened(file, 0);
        source->hand_first(std::move(head));
        return source;
    }
    // Not read: an input opened by name is let go of at once.
    if (!standard_input)
        std::fclose(file);
    if (input == InputKind::kVoc)
        return std::make_unique<VocFileSource>();
    if (input == InputKind::kSndfile)
        return std::make_unique<RefusedSource>(not_from_a_pipe(kind, standard_input));
    return std::make_unique<RefusedSource>(not_a_recording(kind));
}
}  // namespace

InputKind input_kind(const char* name)
{
    return kind_of(recording_kind(name));
}

std::unique_ptr<SoundSource> make_source(const char* name, const Settings& settings)
{
    // A null name stands for the sound card, opened on the device the settings name.
    if (!name)
        return std::make_unique<SoundcardSource>(settings.device_name);
    if (names_standard_stream(name))
        return told_by_its_head(stdin, name, settings);
    const RecordingKind kind = recording_kind(name);
    // A regular file gets its source without being opened here; kVoc still gets a VocFileSource,
    // as told_by_its_head does.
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

bool read_as_it_comes(const char* name)
{
    if (!name || names_standard_stream(name))
        return false;
    // The error_code form gives an empty status, not an exception, for a name that cannot be
    // examined, and such a name then counts as not read as it comes.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(name, ec);
    // A FIFO or device is true; a missing name, a regular file or a directory is false.
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

std::unique_ptr<SoundSource> open_as_it_comes(const char* name, const Settings& settings)
{
    FILE* file = std::fopen(name, "rb");
    // A failed open still gives a source: a RawFileSource holding no file and the open's errno, so
    // the failure is reported through the source like any other.
    if (!file) {
        const int error_number = errno;
        auto unopened = std::make_unique<RawFileSource>(settings.raw_rate, settings.raw_signed);
        unopened->hand_opened(nullptr, error_number);
        return unopened;
    }
    // Read past stdio (read_input), which a stdio buffer would confuse.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return told_by_its_head(file, name, settings);
}
