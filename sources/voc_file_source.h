#pragma once
#include <cstdint>

#include "sources/sound_source.h"

// Stands in for the voc format, which is not read yet: refuses every file.
class VocFileSource final : public SoundSource {
public:
    // Always false, with "voc files not supported yet!".
    bool open(const char* name) override;
    bool close() override { return true; }
    int8_t next_sample() override { return 0; }
    bool at_end() override { return true; }
};
