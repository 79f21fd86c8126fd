#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "synth/signal_options.h"
#include "synth/tape_layout.h"
#include "uef/uef_image.h"

// A short two-file tape for tests that run the built program on recordings
// of it: FAULT (two blocks), then NEXT (one).

std::vector<synth::Block> small_tape();
// How the small tape is recorded at rate.
synth::SignalOptions small_tape_signal(int rate = 22050);
// Its recording as a 16-bit stereo WAV file.
std::vector<uint8_t> small_tape_wav(int rate = 22050);
// Its recording as unsigned 8-bit raw samples.
std::vector<uint8_t> small_tape_raw(int rate = 22050);
// The chunks of the image at path, checking that it is whole and has the
// shape every conversion writes (origin first, tone and gap last).
std::vector<UefChunk> checked_image(const std::string& path);
