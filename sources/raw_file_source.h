#pragma once
#include <cstdint>

#include "sources/block_file_source.h"

// Headerless files of 8-bit samples, one sample a byte.
class RawFileSource final : public BlockFileSource {
public:
    // Opens name and reads the first block; "could not open named file" when it cannot.
    bool open(const char* name) override;

    // Rate reported for the file; the file itself holds none.
    void set_sample_rate(int32_t rate) { sample_rate = rate; }
    // True when the file stores signed samples; false for unsigned (centre 128).
    void set_signed(bool value) { is_signed = value; }

    bool is_signed = false;

protected:
    int32_t read_samples() override;
};
