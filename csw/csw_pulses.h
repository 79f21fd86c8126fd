#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "csw/csw_format.h"

// What reading a pulse gave.
enum class PulseRead {
    kPulse,     // a pulse, its length in samples given
    kEnd,       // the pulses ended where the file says they do
    kCutShort,  // the file ended inside its pulses: problem() says how
    kDamaged,   // the pulses cannot be read, or are not as many as the header counts: problem() says how
};

// A CSW file's pulses, one at a time, from the bytes after its header (and
// its extension), pulled through read as they are needed: RLE as it stands,
// Z-RLE inflated on the way. The pulses end where the bytes do, or with the
// compressed stream; a version 2 header's count, when not 0, must match them.
class CswPulseReader {
public:
    // Pulls up to size bytes into buffer; fewer only at the end of the file.
    using ByteSource = std::function<size_t(uint8_t* buffer, size_t size)>;

    CswPulseReader(const CswHeader& header, ByteSource read);
    ~CswPulseReader();
    CswPulseReader(const CswPulseReader&) = delete;
    CswPulseReader& operator=(const CswPulseReader&) = delete;

    // The next pulse's length into length; once it is not kPulse, it stays so.
    PulseRead next(uint32_t& length);
    // Why the pulses ended short (kCutShort, kDamaged), for an error line.
    const std::string& problem() const { return problem_; }
    // The pulses read so far.
    uint64_t pulses_read() const { return pulses_; }

private:
    bool fill();
    bool take_byte(uint8_t& byte);
    PulseRead stop(PulseRead how, std::string problem);
    PulseRead ended();

    CswHeader header_;
    ByteSource read_;
    bool compressed_;
    z_stream zlib_{};
    bool zlib_ready_ = false;
    bool stream_ended_ = false;  // the compressed stream reached its end
    bool input_ended_ = false;   // the file gave no more bytes
    std::vector<uint8_t> input_;
    std::vector<uint8_t> rle_;  // the RLE bytes in hand
    size_t at_ = 0;             // the next of them
    size_t held_ = 0;           // how many are in hand
    uint64_t pulses_ = 0;
    PulseRead state_ = PulseRead::kPulse;
    std::string problem_;
};
