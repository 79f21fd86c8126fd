#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "decoder/decoded_block.h"

// A block as a decoder read it, judged by the block checks: what the
// conversion loop writes, the report counts and a merge lines up.
struct TapeBlock {
    DecodedBlock reading;
    bool bad = true;         // it failed the block checks, or a frame failed
    size_t name_length = 0;  // of the file name after the sync byte

    const uint8_t* bytes() const { return reading.bytes.data(); }
    size_t length() const { return reading.bytes.size(); }
    // The file name as read, up to its zero byte.
    std::string name() const;
    // The block number and last-block flag, bytes not read counting as zero.
    int32_t number() const;
    bool last() const;
    // Where the block began, in seconds from the start of its recording.
    double seconds() const { return reading.start_seconds(); }
};

// Judges a block as read.
TapeBlock judge_block(DecodedBlock reading);
