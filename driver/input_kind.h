#pragma once
#include <memory>

#include "driver/settings.h"
#include "sources/sound_source.h"

// What an input named on the command line is read as.
enum class InputKind { kRaw, kWav, kVoc };

// The kind of the input named name: a regular file that begins as a RIFF
// WAVE file does is read as one whatever its name; otherwise the extension
// decides, in any case ("wav": WAV, "voc": refused); anything else is raw samples.
InputKind input_kind(const char* name);
// A source that reads the input named name (null: the sound card) as settings ask.
std::unique_ptr<SoundSource> make_source(const char* name, const Settings& settings);
