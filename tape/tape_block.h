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
    // A block no reading held whole, repaired from this many damaged readings
    // (block_repair.h); 0: read as it stands.
    size_t repaired_from = 0;
    size_t bytes_by_vote = 0;  // of a repaired block: bytes its readings did not all agree on

    const uint8_t* bytes() const { return reading.bytes.data(); }
    size_t length() const { return reading.bytes.size(); }
    // The file name as read, up to its zero byte.
    std::string name() const;
    // The block number and last-block flag, bytes not read counting as zero.
    int32_t number() const;
    bool last() const;
    // Where the block began and ended, in seconds from the start of its recording.
    double seconds() const { return reading.start_seconds(); }
    double end_seconds() const { return reading.end_seconds(); }
};

// Judges a block as read.
TapeBlock judge_block(DecodedBlock reading);
