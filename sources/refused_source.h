#pragma once
#include <cstdint>

#include "sources/sound_source.h"

// Stands for a file given as a recording that is none (an image, an
// archive): its open fails with the refusal it was made with, so that the
// file is named on the error line as one that cannot be opened.
class RefusedSource final : public SoundSource {
public:
    // refusal: why, a text that outlives the source.
    explicit RefusedSource(const char* refusal) : refusal(refusal) {}
    // Always false, with the refusal as the message.
    bool open(const char* name) override;
    bool close() override { return true; }
    int8_t next_sample() override { return -1; }
    bool at_end() override { return true; }

    const char* const refusal;
};
