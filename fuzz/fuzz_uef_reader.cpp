// Feeds arbitrary bytes, plain or gzip-compressed, to the image reader and
// walks its chunks. Besides memory faults, the walk is checked against the
// whole-image reader over the decompressed bytes: the header test, each
// chunk's id and length, and the wrap to the first chunk after the last.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "uef/uef_file.h"
#include "uef/uef_image.h"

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

// The walk's expected stops: the chunks the whole-image reader finds, in
// order, going round to the first after the last. Past a chunk that is cut
// short the two readers part ways, and only the chunks before it are known.
struct Expected {
    const std::vector<UefChunk>& chunks;
    bool whole;
    size_t at = 0;
    size_t steps = 0;  // since the first chunk

    bool known() const { return whole || steps < chunks.size(); }
    void first() { at = steps = 0; }
    void next()
    {
        ++steps;
        at = chunks.empty() ? 0 : (at + 1) % chunks.size();
    }
};

void compare(const UefFile& image, const Expected& expected, const char* when)
{
    if (!expected.known())
        return;
    const bool none = expected.chunks.empty();
    const uint16_t id = none ? 0 : expected.chunks[expected.at].id;
    const uint32_t length = none ? 0 : static_cast<uint32_t>(expected.chunks[expected.at].data.size());
    const bool wrapped = none || (expected.steps > 0 && expected.at == 0);
    if (image.chunk_id != id || image.chunk_length != length || image.bytes_to_next != length ||
        (expected.whole && image.wrapped != wrapped)) {
        std::fprintf(stderr, "walk:   id %04x length %u to next %u wrapped %d\n", image.chunk_id, image.chunk_length,
                     image.bytes_to_next, image.wrapped);
        std::fprintf(stderr, "chunks: id %04x length %u wrapped %d\n", id, length, wrapped);
        check_failed(when);
    }
}

bool refuses(const std::vector<uint8_t>& b)
{
    return b.size() < kUefHeaderSize || std::memcmp(b.data(), kUefMagic, sizeof kUefMagic) != 0 || b[11] > kMajor ||
           b[10] > kMinor;
}

UefFile image;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* path = scratch_path("in.uef");
    static std::vector<uint8_t> inflated;
    if (!write_file(path, data, size))
        return 0;
    const bool modelled = inflate_file(path, inflated);

    check(image.open(path, "a", kMinor, kMajor), "an unknown mode was accepted");
    const bool refused = image.open(path, "r", kMinor, kMajor);
    if (modelled)
        check(refused == refuses(inflated), "the header verdict differs from the model");
    if (refused) {
        check(image.file == nullptr, "a refused image left open");
        check(image.next_chunk(), "next_chunk on a refused image succeeded");
        return 0;
    }
    check(image.write_chunk(0x0100, 1, "x"), "a write to an image open for reading was accepted");

    UefImage parsed;
    std::string problem;
    const bool whole = parse_uef_image(inflated, parsed, problem);
    Expected expected{parsed.chunks, whole};
    if (modelled)
        compare(image, expected, "the first chunk differs from the image's chunks");
    for (int step = 0; step < kSteps; ++step) {
        bool failed;
        if (step == kRewindAt) {
            failed = image.first_chunk();
            expected.first();
            check(!failed, "first_chunk failed on an image open for reading");
        } else {
            failed = image.next_chunk();
            expected.next();
            if (modelled && whole)
                check(failed == parsed.chunks.empty(), "a step's verdict differs from the image's chunks");
        }
        if (modelled)
            compare(image, expected,
                    step == kRewindAt ? "first_chunk differs from the image's chunks"
                                      : "next_chunk differs from the image's chunks");
    }
    check(!image.close(), "closing an image read failed");
    check(image.file == nullptr, "close left the image open");
    return 0;
}
