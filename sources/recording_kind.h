#pragma once
#include <cstddef>
#include <cstdint>

// What a file given as a recording is, told by its first bytes or, failing
// that, by its name: a recording the program reads, or a file that is no
// recording and is refused by name rather than read as raw samples.

enum class RecordingKind {
    kUnknown,  // none of these: raw samples
    kWav,      // RIFF WAVE
    kFlac,
    kAiff,  // AIFF or AIFC
    kOgg,   // Vorbis, Opus or whatever else an Ogg stream holds
    kMp3,   // MPEG audio, with or without an ID3 tag before it
    kCsw,   // a Compressed Square Wave file, known by its signature alone
    kVoc,   // by its name only: not read yet
    kUefImage,
    kGzip,  // gzip-compressed, but not a UEF image
    kZip,
};

// The first bytes looked at: enough for every signature, and for the second
// frame header of an MPEG stream at its largest bit rate.
constexpr size_t kKindHeadSize = 4096;

// What the first size bytes of a file say it is. An ID3 tag says kMp3, gzip
// kGzip (a compressed UEF image is told from it by kind_of_file).
RecordingKind kind_from_head(const uint8_t* head, size_t size);
// The length of the ID3v2 tag that head starts with (header, tag and footer), or 0 when none.
size_t id3_tag_length(const uint8_t* head, size_t size);
// What the regular file at name holds, by its content: a FLAC stream after an
// ID3 tag is kFlac, a gzip file that holds a UEF image kUefImage; kUnknown
// for anything else, and for what is not a regular file (looking into a FIFO
// would take bytes from the recording).
RecordingKind kind_of_file(const char* name);
// What the extension of name says, in any case: wav, flac, aif/aiff/aifc,
// ogg/oga/opus, mp3, voc; kUnknown for any other.
RecordingKind kind_from_name(const char* name);

// The kind as a user knows it: "FLAC", "AIFF", "Ogg", ...
const char* kind_name(RecordingKind kind);
// True for the kinds read through libsndfile: FLAC, AIFF, Ogg and MP3.
bool read_through_sndfile(RecordingKind kind);
// Why a file of this kind is refused as a recording, for its error line; null for the other kinds.
const char* not_a_recording(RecordingKind kind);
