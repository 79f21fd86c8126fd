#pragma once
#include <cstdint>
#include <memory>

#include "csw/csw_format.h"
#include "csw/csw_pulses.h"
#include "sources/block_file_source.h"

// CSW files, version 1 or 2, RLE or Z-RLE: each pulse played as that many
// samples at one of two levels, at the file's rate, the level turning over at
// every pulse. A file is checked to the end of its pulses when it is opened,
// so that one cut short or damaged is refused before it is read; an input
// read as it comes (standard input, a pipe, a FIFO) cannot be, and gives the
// samples of its pulses up to where they fail.
class CswFileSource final : public BlockFileSource {
public:
    // The square wave's levels either side of the centre: a strong signal, short of clipping.
    static constexpr int8_t kLevel = 96;

    ~CswFileSource() override { close(); }
    // Reads the header, checks the pulses and reads the first block; false with a message for a file it cannot read.
    bool open(const char* name) override;
    // Frees the buffers and the pulse reader, and closes the file; always true.
    bool close() override;

    CswHeader header;

protected:
    int32_t read_samples() override;

private:
    bool read_header();
    bool check_pulses();

    std::unique_ptr<CswPulseReader> pulses_;
    uint64_t left_ = 0;   // samples of the current pulse still to hand out
    bool high_ = false;   // the current pulse's level
    bool begun_ = false;  // a pulse was taken
};
