#include "csw/csw_writer.h"

#include <cerrno>

#include "csw/csw_format.h"
#include "platform/system.h"

namespace {
// RLE bytes gathered before they are deflated, and deflated bytes before they are written.
constexpr size_t kBufferSize = 65536;
// zlib's default level: on a 25-minute recording its best packed the pulses
// an eighth smaller but took four times as long, longer than decoding it.
constexpr int kCompressionLevel = Z_DEFAULT_COMPRESSION;
// The name the header gives of the program that wrote the file.
constexpr char kEncoder[] = "Cassora";
constexpr uint32_t kLongestPulse = 0xFFFFFFFF;
}  // namespace

CswWriter::CswWriter(FILE* file, uint32_t rate) : file_(file), rate_(rate)
{
    rle_.reserve(kBufferSize);
    out_.resize(kBufferSize);
    zlib_ready_ = deflateInit(&zlib_, kCompressionLevel) == Z_OK;
    if (!zlib_ready_)
        note_failure("no memory to compress the pulses");
}

CswWriter::~CswWriter()
{
    if (zlib_ready_)
        deflateEnd(&zlib_);
}

void CswWriter::note_failure(const char* message)
{
    if (failure_)
        return;
    failure_ = system_failure("");
    // zlib's own failures leave no errno of their own to tell.
    if (!failure_)
        failure_.message = message;
}

void CswWriter::write(const uint8_t* bytes, size_t size)
{
    errno = 0;
    if (!failure_ && size > 0 && std::fwrite(bytes, 1, size, file_) != size)
        note_failure("the file could not be written");
}

void CswWriter::start(bool high)
{
    started_ = true;
    CswHeader header;
    header.rate = rate_;
    header.compression = kCswCompressionZrle;
    header.initial_high = high;
    const std::vector<uint8_t> bytes = csw_header_bytes(header, kEncoder);
    write(bytes.data(), bytes.size());
}

void CswWriter::deflate_held(int flush)
{
    if (!zlib_ready_ || failure_)
        return;
    zlib_.next_in = rle_.data();
    zlib_.avail_in = static_cast<uInt>(rle_.size());
    for (;;) {
        zlib_.next_out = out_.data();
        zlib_.avail_out = static_cast<uInt>(out_.size());
        const int status = deflate(&zlib_, flush);
        if (status == Z_STREAM_ERROR) {
            note_failure("the compressed stream failed");
            return;
        }
        write(out_.data(), out_.size() - zlib_.avail_out);
        // Done once deflate leaves room in its output: it has taken every byte (and, finishing, ended).
        if (zlib_.avail_out != 0 && (flush != Z_FINISH || status == Z_STREAM_END))
            break;
    }
    rle_.clear();
}

void CswWriter::put(const uint8_t* bytes, size_t size)
{
    rle_.insert(rle_.end(), bytes, bytes + size);
    ++pulses_;
    if (rle_.size() + kCswLongPulseSize > kBufferSize)
        deflate_held(Z_NO_FLUSH);
}

void CswWriter::pulse(uint64_t length, bool high)
{
    if (!started_)
        start(high);
    // A pulse longer than the format holds goes as two at its level, with an empty one between at the other.
    while (length > kLongestPulse) {
        pulse(kLongestPulse, high);
        pulse(0, !high);
        length -= kLongestPulse;
    }
    if (length > 0 && length <= 0xFF) {
        const uint8_t byte = static_cast<uint8_t>(length);
        put(&byte, 1);
        return;
    }
    const auto n = static_cast<uint32_t>(length);
    const uint8_t bytes[kCswLongPulseSize] = {kCswLongPulse, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                                              static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
    put(bytes, sizeof bytes);
}

bool CswWriter::finish()
{
    if (!started_)
        return !failure_;
    deflate_held(Z_FINISH);
    // The count goes back into the header where the file can be gone back in.
    const int64_t end = file_tell(file_);
    if (!failure_ && end >= 0 && file_seek_to(file_, static_cast<int64_t>(kCswV2PulsesAt))) {
        const uint32_t count = pulses_ > kLongestPulse ? 0 : static_cast<uint32_t>(pulses_);
        const uint8_t bytes[4] = {static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                  static_cast<uint8_t>(count >> 16), static_cast<uint8_t>(count >> 24)};
        write(bytes, sizeof bytes);
        if (!file_seek_to(file_, end))
            note_failure("the file could not be written");
    }
    errno = 0;
    if (!failure_ && std::fflush(file_) != 0)
        note_failure("the file could not be written");
    return !failure_;
}
