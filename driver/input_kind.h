#pragma once

class SoundSource;

// The source that reads the input named name: a regular file that begins as
// a RIFF WAVE file does is read as one whatever its name; otherwise the
// extension decides, in any case ("wav": WAV, "voc": refused); anything else
// is raw samples.
SoundSource* source_for_input(const char* name);
