// Feeds arbitrary bytes, plain or gzip-compressed, to the image reader and
// walks its chunks. Besides memory faults, the walk is checked against a
// model over the decompressed bytes: the header test, each chunk's id and
// length, and the wrap to the first chunk when a header is cut short.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "uef/uef_file.h"

namespace {

constexpr int kSteps = 64;
constexpr int kRewindAt = kSteps / 2;
constexpr int kMinor = 5;
constexpr int kMajor = 0;
// No input that libFuzzer is given (max_len 8192) inflates past this.
constexpr size_t kMaxInflated = size_t{64} << 20;

// The bytes the reader sees; false when the stream is damaged, where the
// model says nothing.
bool inflate_file(const char* path, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    gzFile in = gzopen(path, "rb");
    if (!in)
        return false;
    static uint8_t buffer[65536];
    int got;
    while ((got = gzread(in, buffer, sizeof buffer)) > 0 && bytes.size() < kMaxInflated)
        bytes.insert(bytes.end(), buffer, buffer + got);
    int error = Z_OK;
    gzerror(in, &error);
    gzclose(in);
    // A stream cut short reads as far as it goes, for the reader as for us.
    return got >= 0 && bytes.size() < kMaxInflated && (error == Z_OK || error == Z_BUF_ERROR);
}

// What the reader should hold after each step.
struct Model {
    const std::vector<uint8_t>& bytes;
    uint64_t pos = kUefHeaderSize;
    uint32_t chunk_length = 0;
    uint32_t bytes_to_next = 0;
    uint16_t chunk_id = 0;
    bool wrapped = false;

    bool header_at(uint64_t at)
    {
        if (at + kUefChunkHeaderSize > bytes.size())
            return false;
        const uint8_t* h = bytes.data() + at;
        chunk_id = static_cast<uint16_t>(h[0] | h[1] << 8);
        chunk_length = h[2] | h[3] << 8 | h[4] << 16 | static_cast<uint32_t>(h[5]) << 24;
        pos = at + kUefChunkHeaderSize;
        return true;
    }

    bool next_chunk()
    {
        wrapped = false;
        if (!header_at(pos + bytes_to_next)) {
            wrapped = true;
            if (!header_at(kUefHeaderSize)) {
                chunk_id = 0;
                chunk_length = 0;
                bytes_to_next = 0;
                return true;
            }
        }
        bytes_to_next = chunk_length;
        return false;
    }

    void first_chunk()
    {
        pos = kUefHeaderSize;
        bytes_to_next = 0;
        next_chunk();
    }

    static bool refuses(const std::vector<uint8_t>& b)
    {
        return b.size() < kUefHeaderSize || std::memcmp(b.data(), kUefMagic, sizeof kUefMagic) != 0 ||
               b[11] > kMajor || b[10] > kMinor;
    }
};

void compare(const UefFile& image, const Model& model, const char* when)
{
    if (image.chunk_id != model.chunk_id || image.chunk_length != model.chunk_length ||
        image.bytes_to_next != model.bytes_to_next || image.wrapped != model.wrapped) {
        std::fprintf(stderr, "reader: id %04x length %u to next %u wrapped %d\n", image.chunk_id,
                     image.chunk_length, image.bytes_to_next, image.wrapped);
        std::fprintf(stderr, "model:  id %04x length %u to next %u wrapped %d\n", model.chunk_id,
                     model.chunk_length, model.bytes_to_next, model.wrapped);
        check_failed(when);
    }
}

UefFile image;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* path = scratch_path("in.uef");
    static std::vector<uint8_t> inflated;
    reset_all_modules();
    if (!write_file(path, data, size))
        return 0;
    const bool modelled = inflate_file(path, inflated);

    check(image.open(path, "a", kMinor, kMajor), "an unknown mode was accepted");
    const bool refused = image.open(path, "r", kMinor, kMajor);
    if (modelled)
        check(refused == Model::refuses(inflated), "the header verdict differs from the model");
    if (refused) {
        check(image.file == nullptr, "a refused image left open");
        check(image.next_chunk(), "next_chunk on a refused image succeeded");
        return 0;
    }
    check(image.write_chunk(0x0100, 1, "x"), "a write to an image open for reading was accepted");

    Model model{inflated};
    model.first_chunk();
    if (modelled)
        compare(image, model, "the first chunk differs from the model");
    for (int step = 0; step < kSteps; ++step) {
        bool failed;
        bool expected;
        if (step == kRewindAt) {
            failed = image.first_chunk();
            model.first_chunk();
            expected = false;
        } else {
            failed = image.next_chunk();
            expected = model.next_chunk();
        }
        if (modelled) {
            check(failed == expected, "a step's verdict differs from the model");
            compare(image, model, step == kRewindAt ? "first_chunk differs from the model"
                                                    : "next_chunk differs from the model");
        }
    }
    check(!image.close(), "closing an image read failed");
    check(image.file == nullptr, "close left the image open");
    return 0;
}
