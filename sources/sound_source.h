#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/failure.h"

// Every input reaches the decoder through this interface: signed 8-bit
// samples, 0 being the centre line, plus the rate they were taken at.
class SoundSource {
public:
    virtual ~SoundSource() = default;

    // Ready to deliver samples: true. False: nothing held, and failure() says why.
    virtual bool open(const char* name) = 0;
    // Releases what open acquired; always true.
    virtual bool close() = 0;
    // The next sample; answers at any time after a successful open, also past the end.
    virtual int8_t next_sample() = 0;
    // True once no further sample will come (or, for capture, a stop was asked for).
    virtual bool at_end() = 0;
    // Up to count samples into out; fewer only at the end (or once a stop was
    // asked for). The four operations above give it; a source may read faster.
    virtual size_t read(int8_t* out, size_t count);

    // Samples per second of the recording.
    int32_t get_sample_rate() const { return sample_rate; }
    // Why the last open failed (or a capture stopped); empty when nothing did.
    const Failure& failure() const { return failure_; }

protected:
    // Notes why open failed, with the system's reason (an errno value) or 0; returns false, for open to return.
    bool fail(const char* message, int error_number = 0);
    // Notes failure as why open failed; returns false, for open to return.
    bool fail(Failure failure);

public:
    int32_t sample_rate = 0;

private:
    Failure failure_;
};

// Converts count unsigned samples (centre 128) in place to signed ones; returns buf.
uint8_t* unsigned_to_signed(uint8_t* buf, int32_t count);
