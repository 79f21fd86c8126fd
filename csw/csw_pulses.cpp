/*
 * Turns the bytes after a CSW header into pulse lengths, one per call to next. next takes RLE
 * bytes through take_byte, which refills rle_ through fill, either straight from the byte source
 * or by inflating Z-RLE input held in input_. When the bytes run out, ended weighs what was read
 * against the compressed stream's end and the header's count. Each way of stopping goes through
 * stop into state_, and any state_ other than kPulse halts all further reading, so the first
 * problem found is the one kept.
 */
#include "csw/csw_pulses.h"

#include <utility>

namespace {
// Bytes pulled, and RLE bytes inflated, at a time.
constexpr size_t kBufferSize = 65536;
}  // namespace

CswPulseReader::CswPulseReader(const CswHeader& header, ByteSource read)
    : header_(header), read_(std::move(read)), compressed_(header.compression == kCswCompressionZrle)
{
    // rle_ is needed in both modes, since plain RLE is read straight into it; only Z-RLE needs
    // input_ and a zlib stream.
    rle_.resize(kBufferSize);
    if (!compressed_)
        return;
    input_.resize(kBufferSize);
    // A failed init leaves the reader stopped as damaged before any next, and zlib_ready_ stays
    // false so the destructor ends no stream that was never begun.
    zlib_ready_ = inflateInit(&zlib_) == Z_OK;
    if (!zlib_ready_)
        stop(PulseRead::kDamaged, "CSW file could not be read (no memory to inflate its pulses)");
}

CswPulseReader::~CswPulseReader()
{
    if (zlib_ready_)
        inflateEnd(&zlib_);
}

PulseRead CswPulseReader::stop(PulseRead how, std::string problem)
{
    state_ = how;
    problem_ = std::move(problem);
    return how;
}

// Puts more RLE bytes in hand; false when there are none.
bool CswPulseReader::fill()
{
    at_ = 0;
    held_ = 0;
    if (!compressed_) {
        // A short read marks the end, so read_ is not asked again: a full 65536 bytes leaves the
        // input open, while 1000 bytes closes it once they are used.
        held_ = input_ended_ ? 0 : read_(rle_.data(), rle_.size());
        input_ended_ = held_ < rle_.size();
        return held_ > 0;
    }
    // Inflate can take input and give no output yet, so this loops until output appears, the
    // stream ends or the reader stops.
    while (held_ == 0 && !stream_ended_ && state_ == PulseRead::kPulse) {
        // New input is pulled only once zlib has used up the last.
        if (zlib_.avail_in == 0 && !input_ended_) {
            const size_t got = read_(input_.data(), input_.size());
            input_ended_ = got < input_.size();
            zlib_.next_in = input_.data();
            zlib_.avail_in = static_cast<uInt>(got);
        }
        zlib_.next_out = rle_.data();
        zlib_.avail_out = static_cast<uInt>(rle_.size());
        const int status = inflate(&zlib_, Z_NO_FLUSH);
        held_ = rle_.size() - zlib_.avail_out;
        if (status == Z_STREAM_END) {
            stream_ended_ = true;
        } else if (status == Z_BUF_ERROR && zlib_.avail_in == 0 && input_ended_) {
            break;  // the file ended before the stream did
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            stop(PulseRead::kDamaged, "CSW file is damaged (its compressed pulses do not inflate)");
            held_ = 0;
        }
    }
    return held_ > 0;
}

bool CswPulseReader::take_byte(uint8_t& byte)
{
    if (at_ == held_ && !fill())
        return false;
    byte = rle_[at_++];
    return true;
}

// The pulses' bytes ran out: how that stands against what the file says.
PulseRead CswPulseReader::ended()
{
    if (state_ != PulseRead::kPulse)
        return state_;
    if (compressed_ && !stream_ended_)
        return stop(PulseRead::kCutShort, "CSW file is cut short (its compressed pulses end early)");
    // If the header counts 1000 pulses, plain RLE giving 990 is a file cut short, while 1010
    // pulses, or Z-RLE with any mismatch after a whole stream, is damage.
    if (header_.pulses != 0 && pulses_ != header_.pulses) {
        const std::string counts =
            std::to_string(pulses_) + " pulses where its header counts " + std::to_string(header_.pulses);
        // Plain RLE ends where the file does: fewer pulses are a file cut short.
        if (!compressed_ && pulses_ < header_.pulses)
            return stop(PulseRead::kCutShort, "CSW file is cut short (" + counts + ")");
        return stop(PulseRead::kDamaged, "CSW file is damaged (" + counts + ")");
    }
    state_ = PulseRead::kEnd;
    return state_;
}

PulseRead CswPulseReader::next(uint32_t& length)
{
    if (state_ != PulseRead::kPulse)
        return state_;
    uint8_t byte = 0;
    if (!take_byte(byte))
        return ended();
    if (byte != kCswLongPulse) {
        length = byte;
    } else {
        // The four bytes after the 0 are the length, low byte first: 0x10 0x27 0x00 0x00 gives
        // 10000.
        uint8_t bytes[kCswLongPulseSize - 1];
        for (uint8_t& b : bytes) {
            // If fill already stopped the reader, its own state and problem are kept.
            if (!take_byte(b))
                return state_ != PulseRead::kPulse
                           ? state_
                           : stop(PulseRead::kCutShort, "CSW file is cut short (inside a pulse)");
        }
        length = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                 static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    ++pulses_;
    return PulseRead::kPulse;
}
