#pragma once
#include <memory>

#include "driver/settings.h"
#include "sources/sound_source.h"

// What an input named on the command line is read as.
enum class InputKind {
    kRaw,      // headerless samples: what is none of the others
    kWav,      // the program's own WAV reader
    kSndfile,  // FLAC, AIFF, Ogg or MP3, through libsndfile
    kCsw,      // a CSW file, played as the square wave it holds
    kVoc,      // refused: not read yet
    kRefused,  // no recording at all: a UEF image, a gzip file, a ZIP archive
};

// The kind of the input named name. A regular file is known by its first
// bytes whatever its name: WAV, FLAC, AIFF, Ogg, MP3 or CSW is read as such, and
// a UEF image, a gzip file or a ZIP archive is refused. Otherwise the
// extension decides, in any case (wav, flac, aif/aiff/aifc, ogg/oga/opus,
// mp3; voc: refused); anything else is raw samples.
InputKind input_kind(const char* name);
// A source that reads the input named name (null: the sound card) as settings
// ask. "-" is standard input, told by its first bytes (taken from it here and
// handed to the source): a WAV file, a CSW file, raw samples, or refused.
std::unique_ptr<SoundSource> make_source(const char* name, const Settings& settings);
// True when name is an input read as it comes that is not "-": a FIFO, a
// pipe by name (/dev/stdin, <(...)), a device. Its first bytes can be looked
// at only once it is to be read (open_as_it_comes): opening a FIFO waits for
// its writer, and what is taken from it is gone.
bool read_as_it_comes(const char* name);
// Opens name, an input read as it comes, and a source for it told by its
// first bytes (handed to it with the open input) as "-" is, or by its name
// when they say nothing, as a file is: a WAV file, raw samples, or refused. A
// source whose open fails, with the system's reason, when it cannot be opened.
std::unique_ptr<SoundSource> open_as_it_comes(const char* name, const Settings& settings);
