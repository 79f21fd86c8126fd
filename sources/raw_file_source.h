#pragma once
#include <cstdint>

#include "sources/block_file_source.h"

// Headerless files of 8-bit samples, one sample a byte.
class RawFileSource final : public BlockFileSource {
public:
    // Samples taken at rate (the file itself holds none), signed or unsigned (centre 128).
    RawFileSource(int32_t rate, bool is_signed);
    // Opens name and reads the first block; "could not open named file" when it cannot.
    bool open(const char* name) override;

    const bool is_signed;

protected:
    int32_t read_samples() override;
};
