#pragma once
#include <cstdint>

// Every input reaches the decoder through this interface: signed 8-bit
// samples, one at a time, 0 being the centre line, plus the rate they were
// taken at.
class SoundSource {
public:
    // Ready to deliver samples: true. False: nothing held, error_message may be set.
    virtual bool open(const char* name) = 0;
    // Releases what open acquired; always true.
    virtual bool close() = 0;
    // The next sample; answers at any time after a successful open, also past the end.
    virtual int8_t next_sample() = 0;
    // True once no further sample will come (or, for capture, a stop was asked for).
    virtual bool at_end() = 0;

    // Samples per second of the recording.
    int32_t get_sample_rate() const { return sample_rate; }

protected:
    // Sources are module-level objects that live for the whole run; nobody
    // deletes one through this interface.
    ~SoundSource() = default;

public:
    int32_t sample_rate = 0;
};

// The source the run reads from; chosen by the command line.
extern SoundSource* current_source;

// Text for the driver's error line, set by a source whose open fails; null when none.
extern const char* error_message;
// The system's reason (an errno value) behind error_message, or 0 when there is none.
extern int error_number;

// Converts count unsigned samples (centre 128) in place to signed ones; returns buf.
uint8_t* unsigned_to_signed(uint8_t* buf, int32_t count);
