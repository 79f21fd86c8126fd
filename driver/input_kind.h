#pragma once

class SoundSource;

// The source that reads the input named name. A regular file is known by
// its first bytes whatever its name: WAV, FLAC, AIFF, Ogg or MP3 is read as
// such, and a UEF image, a gzip file or a ZIP archive is refused. Otherwise
// the extension decides, in any case (wav, flac, aif/aiff/aifc, ogg/oga/opus,
// mp3; voc: refused); anything else is raw samples.
SoundSource* source_for_input(const char* name);
