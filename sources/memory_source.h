#pragma once
#include <cstddef>
#include <cstdint>

#include "sources/sound_source.h"

// Serves samples from memory through the source interface: the seam through
// which tests, benchmarks and fuzzers feed the decoder. It behaves as the file
// sources do: at_end turns true with the last sample, -1 comes after it.
class MemorySource final : public SoundSource {
public:
    // Points the source at count signed samples (not copied) taken at rate.
    void set_samples(const int8_t* data, size_t count, int32_t rate);
    // Starts again from the first sample; always true.
    bool open(const char* name) override;
    bool close() override { return true; }
    int8_t next_sample() override;
    bool at_end() override;
    // At most piece samples a call, as a pipe or a sound card may hand them over.
    size_t read(int8_t* out, size_t count) override;

    size_t piece = SIZE_MAX;
    const int8_t* data = nullptr;
    size_t count = 0;
    size_t pos = 0;
    size_t samples_read = 0;  // every next_sample call, also past the end
};
