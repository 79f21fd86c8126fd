#include "uef/image_stream.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr uint8_t kGzipMagic[2] = {0x1f, 0x8b};
constexpr int kGzipWindowBits = 15 + 16;  // the largest window, gzip's wrapper only
constexpr size_t kBufferSize = 65536;

// The file as zlib inflates it, counting what it took from the file.
struct Inflating {
    FILE* in;
    z_stream z{};
    std::vector<uint8_t> input = std::vector<uint8_t>(kBufferSize);
    std::vector<uint8_t> output = std::vector<uint8_t>(kBufferSize);
    uint64_t file_read = 0;  // bytes taken from the file so far

    // At least want bytes of input at hand, unless the file ends first; false on a read error.
    bool fill(size_t want)
    {
        if (z.avail_in >= want)
            return true;
        std::memmove(input.data(), z.next_in, z.avail_in);
        const size_t got = std::fread(input.data() + z.avail_in, 1, input.size() - z.avail_in, in);
        file_read += got;
        z.next_in = input.data();
        z.avail_in += static_cast<uInt>(got);
        return !std::ferror(in);
    }
    // The byte of the file that inflating stands at.
    uint64_t file_position() const { return file_read - z.avail_in; }
    bool member_follows() const
    {
        return z.avail_in >= sizeof kGzipMagic && std::memcmp(z.next_in, kGzipMagic, sizeof kGzipMagic) == 0;
    }
};

std::string read_failure()
{
    return std::string("cannot be read (") + std::strerror(errno) + ")";
}

std::string inflated_so_far(const ImageStream& stream)
{
    return "after " + std::to_string(stream.bytes.size()) + " bytes of the image";
}

void inflate_members(Inflating& f, ImageStream& stream)
{
    for (;;) {
        if (!f.fill(1)) {
            stream.problem = read_failure();
            return;
        }
        if (f.z.avail_in == 0) {
            stream.problem = "the compressed stream is cut short: it ends " + inflated_so_far(stream);
            return;
        }
        f.z.next_out = f.output.data();
        f.z.avail_out = static_cast<uInt>(f.output.size());
        const int result = inflate(&f.z, Z_NO_FLUSH);
        stream.bytes.insert(stream.bytes.end(), f.output.data(), f.z.next_out);
        if (result == Z_STREAM_END) {
            if (!f.fill(sizeof kGzipMagic)) {
                stream.problem = read_failure();
                return;
            }
            if (!f.member_follows()) {
                stream.whole = true;
                return;
            }
            inflateReset(&f.z);
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            // Inflating has taken the damaged bytes, perhaps a few more: the damage lies before where it stands.
            stream.problem = "the compressed stream is damaged before byte " + std::to_string(f.file_position()) +
                             " of the file (" + (f.z.msg ? f.z.msg : "inflating failed") + "): it stops " +
                             inflated_so_far(stream);
            return;
        }
    }
}
}  // namespace

ImageStream read_image_stream(FILE* in)
{
    ImageStream stream;
    Inflating f{in};
    f.z.next_in = f.input.data();
    if (!f.fill(sizeof kGzipMagic)) {
        stream.problem = read_failure();
        return stream;
    }
    stream.compressed = f.member_follows();
    if (!stream.compressed) {
        // Plain bytes, as they stand.
        do {
            stream.bytes.insert(stream.bytes.end(), f.z.next_in, f.z.next_in + f.z.avail_in);
            f.z.avail_in = 0;
            if (!f.fill(1)) {
                stream.problem = read_failure();
                return stream;
            }
        } while (f.z.avail_in > 0);
        stream.whole = true;
        return stream;
    }
    if (inflateInit2(&f.z, kGzipWindowBits) != Z_OK) {
        stream.problem = "no memory to inflate it";
        return stream;
    }
    inflate_members(f, stream);
    inflateEnd(&f.z);
    return stream;
}
