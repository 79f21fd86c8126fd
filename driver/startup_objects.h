#pragma once

#include "sources/raw_file_source.h"
#include "sources/refused_source.h"
#include "sources/sndfile_source.h"
#include "sources/soundcard_source.h"
#include "sources/voc_file_source.h"
#include "sources/wav_file_source.h"
#include "uef/uef_file.h"

// The program's one object of each kind; they live for the whole run.
extern RawFileSource raw_source;
extern WavFileSource wav_source;
extern VocFileSource voc_source;
extern SndfileSource sndfile_source;
extern RefusedSource refused_source;
extern SoundcardSource soundcard_source;
extern UefFile uef_image;
