// Feeds arbitrary bytes, plain or gzip-compressed, to the image reader and
// walks its chunks. Besides memory faults, the walk is checked against the
// whole-image reader over the decompressed bytes: the header test, each
// chunk's id and length, and the wrap to the first chunk after the last.
// The whole-image reader, from the file and from a stream, is checked
// against zlib's own file reader: the same bytes, and of a damaged stream
// at least what that reader keeps.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
// model says only that they begin the reader's. whole: read to the end.
bool inflate_file(const char* path, std::vector<uint8_t>& bytes, bool& whole)
{
    whole = false;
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
    whole = got == 0 && error == Z_OK;
    return got >= 0 && bytes.size() < kMaxInflated && (error == Z_OK || error == Z_BUF_ERROR);
}

// The whole-image reader, by path and from a stream, against the model.
void check_image_reader(const char* path, const std::vector<uint8_t>& model, bool modelled, bool model_whole)
{
    std::vector<uint8_t> bytes;
    bool compressed = false;
    const bool whole = read_image_bytes(path, bytes, compressed);
    if (modelled) {
        check(bytes == model, "the image reader's bytes differ from zlib's");
        check(whole == model_whole, "the image reader's verdict on the stream differs from zlib's");
    } else {
        check(!whole, "a stream zlib finds damaged was read whole");
        check(bytes.size() >= model.size() && std::equal(model.begin(), model.end(), bytes.begin()),
              "the image reader kept less of a damaged stream than zlib's reader");
    }

    UefImage by_path;
    std::string path_problem;
    const bool path_whole = read_uef_image(path, by_path, path_problem);
    FILE* in = std::fopen(path, "rb");
    check(in != nullptr, "the scratch file cannot be opened");
    UefImage by_stream;
    std::string stream_problem;
    const bool stream_whole = read_uef_image(in, by_stream, stream_problem);
    std::fclose(in);
    check(path_whole == stream_whole && by_path.chunks == by_stream.chunks && path_problem == stream_problem,
          "the image read from a stream differs from the image read by its name");
    UefImage parsed;
    std::string problem;
    const bool parsed_whole = parse_uef_image(bytes, parsed, problem);
    check(path_whole == (whole && parsed_whole) && by_path.chunks == parsed.chunks,
          "the image differs from its bytes parsed");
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
    bool model_whole = false;
    const bool modelled = inflate_file(path, inflated, model_whole);
    check_image_reader(path, inflated, modelled, model_whole);

    check(!image.open(path, "a", kMinor, kMajor), "an unknown mode was accepted");
    const bool refused = !image.open(path, "r", kMinor, kMajor);
    if (modelled)
        check(refused == refuses(inflated), "the header verdict differs from the model");
    if (refused) {
        check(image.file == nullptr, "a refused image left open");
        check(!image.next_chunk(), "next_chunk on a refused image succeeded");
        return 0;
    }
    check(!image.write_chunk(0x0100, 1, "x"), "a write to an image open for reading was accepted");

    UefImage parsed;
    std::string problem;
    const bool whole = parse_uef_image(inflated, parsed, problem);
    Expected expected{parsed.chunks, whole};
    if (modelled)
        compare(image, expected, "the first chunk differs from the image's chunks");
    for (int step = 0; step < kSteps; ++step) {
        bool failed;
        if (step == kRewindAt) {
            failed = !image.first_chunk();
            expected.first();
            check(!failed, "first_chunk failed on an image open for reading");
        } else {
            failed = !image.next_chunk();
            expected.next();
            if (modelled && whole)
                check(failed == parsed.chunks.empty(), "a step's verdict differs from the image's chunks");
        }
        if (modelled)
            compare(image, expected,
                    step == kRewindAt ? "first_chunk differs from the image's chunks"
                                      : "next_chunk differs from the image's chunks");
    }
    check(image.close(), "closing an image read failed");
    check(image.file == nullptr, "close left the image open");
    return 0;
}
