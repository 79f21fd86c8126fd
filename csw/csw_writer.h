#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include "platform/failure.h"

// Writes a version 2 CSW file with Z-RLE compression to an open stream, as
// its pulses come: the header with the first pulse (whose level it gives),
// then the pulses deflated on the way, and at the end the count of pulses
// put into the header where the stream can be gone back in (elsewhere it
// stays 0, which says that the pulses were not counted).
class CswWriter {
public:
    // Pulses of samples taken at rate, into file, which the writer does not own.
    CswWriter(FILE* file, uint32_t rate);
    ~CswWriter();
    CswWriter(const CswWriter&) = delete;
    CswWriter& operator=(const CswWriter&) = delete;

    // One pulse of length samples, at the high level or the low one; each
    // pulse after the first is at the other level from the one before.
    void pulse(uint64_t length, bool high);
    // Ends the compressed stream and counts the pulses into the header; false when any write failed.
    bool finish();
    // The first write that failed, with the system's reason.
    const Failure& failure() const { return failure_; }
    // The pulses written so far.
    uint64_t pulses() const { return pulses_; }
    // True once any pulse was written.
    bool started() const { return started_; }

private:
    void start(bool high);
    void put(const uint8_t* bytes, size_t size);
    void deflate_held(int flush);
    void write(const uint8_t* bytes, size_t size);
    void note_failure(const char* message);

    FILE* file_;
    uint32_t rate_;
    z_stream zlib_{};
    bool zlib_ready_ = false;
    bool started_ = false;
    std::vector<uint8_t> rle_;  // RLE bytes not yet deflated
    std::vector<uint8_t> out_;  // deflated bytes
    uint64_t pulses_ = 0;
    Failure failure_;
};
