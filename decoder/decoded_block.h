#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A block as a decoder read it, whole or damaged: what the tape layer judges,
// writes, reports and merges.
struct DecodedBlock {
    std::vector<uint8_t> bytes;  // sync byte first, as read
    int64_t start_sample = 0;    // where in the recording the sync byte was found
    int64_t end_sample = 0;      // where the reading ended
    int32_t rate = 0;            // samples per second of the recording
    // The reading ended on a frame that failed (a stop bit of 0 or a cycle
    // far too long), which makes the block damaged whatever its CRCs say.
    bool frame_error = false;
    // Offset of the first byte whose frame failed; kNoError when none did.
    static constexpr size_t kNoError = SIZE_MAX;
    size_t first_error = kNoError;
    int decoder = 0;      // which of the run's decoders read it
    int32_t baud = 1200;  // bits a second the block was recorded at
    // How sure the measure was of each data bit, 0 to kCertain (decoder/cycles.h),
    // eight a byte, least significant first; empty when the measure says nothing of it.
    std::vector<uint8_t> bit_certainty;

    // Where the block began and ended, in seconds from the start of the recording.
    double start_seconds() const { return rate > 0 ? static_cast<double>(start_sample) / rate : 0.0; }
    double end_seconds() const { return rate > 0 ? static_cast<double>(end_sample) / rate : 0.0; }
};
