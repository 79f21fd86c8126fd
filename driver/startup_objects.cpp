#include "driver/startup_objects.h"

// Defined together so that they are constructed in this order; the image's
// destructor, registered at its construction, closes it at exit if a run
// left it open.
RawFileSource raw_source;
WavFileSource wav_source;
VocFileSource voc_source;
SndfileSource sndfile_source;
RefusedSource refused_source;
SoundcardSource soundcard_source;
UefFile uef_image;
