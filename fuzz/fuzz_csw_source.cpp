// Feeds arbitrary bytes to the CSW source as a file and reads its samples.
// Besides memory faults, each input is checked against a model of what the
// source is meant to deliver: the header judged (the signature, version 1 or
// 2, the compression each knows, a rate of 1 to 1000000, the header and its
// extension whole), the pulses (RLE, or Z-RLE inflated here in one go) and
// the samples they give, each pulse that many samples at the level after the
// last's. A file opens only when its pulses end where the file says they do:
// the compressed stream whole, no long pulse cut short, as many pulses as a
// count that is not 0 says. The same bytes are then read as they would come
// through a pipe, which opens on a good header and gives a start of the same
// samples. Samples are compared up to a cap: a pulse may be 4 billion long.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sources/csw_file_source.h"

namespace {

// Samples read and compared at most, from each reading of an input.
constexpr uint64_t kMostSamples = uint64_t{1} << 18;

struct Expected {
    bool header_good = false;  // opens through a pipe
    bool whole = false;        // opens as a file
    int32_t rate = 0;
    bool initial_high = false;
    std::vector<uint32_t> pulses;
};

uint32_t le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// Inflates all of packed; ended: the stream reached its end with no error.
std::vector<uint8_t> inflate_all(const uint8_t* packed, size_t size, bool& ended)
{
    std::vector<uint8_t> out;
    ended = false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return out;
    z.next_in = const_cast<uint8_t*>(packed);
    z.avail_in = static_cast<uInt>(size);
    uint8_t part[65536];
    for (;;) {
        z.next_out = part;
        z.avail_out = sizeof part;
        const int status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), part, part + (sizeof part - z.avail_out));
        if (status == Z_STREAM_END)
            ended = true;
        if (status != Z_OK)
            break;
    }
    inflateEnd(&z);
    return out;
}

Expected model(const uint8_t* data, size_t size)
{
    Expected e;
    if (size < 23 || std::memcmp(data, "Compressed Square Wave\x1A", 23) != 0 || size < 0x19)
        return e;
    const uint8_t major = data[0x17];
    if (major != 1 && major != 2)
        return e;
    const size_t header = major == 1 ? 0x20 : 0x34;
    if (size < header)
        return e;
    const uint32_t rate = major == 1 ? le(data + 0x19, 2) : le(data + 0x19, 4);
    const uint8_t compression = major == 1 ? data[0x1B] : data[0x21];
    const uint32_t counted = major == 1 ? 0 : le(data + 0x1D, 4);
    const size_t extension = major == 1 ? 0 : data[0x23];
    if (compression != 1 && (major == 1 || compression != 2))
        return e;
    if (rate < 1 || rate > 1000000 || size < header + extension)
        return e;
    e.header_good = true;
    e.rate = static_cast<int32_t>(rate);
    e.initial_high = ((major == 1 ? data[0x1C] : data[0x22]) & 1) != 0;

    const uint8_t* payload = data + header + extension;
    const size_t payload_size = size - header - extension;
    bool stream_whole = true;
    std::vector<uint8_t> rle = compression == 1 ? std::vector<uint8_t>(payload, payload + payload_size)
                                                : inflate_all(payload, payload_size, stream_whole);
    bool cut = false;
    for (size_t at = 0; at < rle.size();) {
        uint32_t length = rle[at++];
        if (length == 0) {
            if (rle.size() - at < 4) {
                cut = true;
                break;
            }
            length = le(&rle[at], 4);
            at += 4;
        }
        e.pulses.push_back(length);
    }
    e.whole = stream_whole && !cut && (counted == 0 || counted == e.pulses.size());
    return e;
}

// The samples of the model's pulses, as far as kMostSamples.
std::vector<int8_t> model_samples(const Expected& e)
{
    std::vector<int8_t> samples;
    for (size_t i = 0; i < e.pulses.size() && samples.size() < kMostSamples; ++i) {
        const bool high = e.initial_high != (i % 2 == 1);
        const uint64_t room = kMostSamples - samples.size();
        const uint64_t length = e.pulses[i] < room ? e.pulses[i] : room;
        samples.insert(samples.end(), static_cast<size_t>(length),
                       high ? CswFileSource::kLevel : static_cast<int8_t>(-CswFileSource::kLevel));
    }
    return samples;
}

// Reads what source gives, up to kMostSamples.
std::vector<int8_t> read_samples(CswFileSource& source)
{
    std::vector<int8_t> got;
    int8_t part[4096];
    while (!source.at_end() && got.size() < kMostSamples) {
        const size_t n = source.read(part, sizeof part);
        got.insert(got.end(), part, part + n);
        if (n == 0)
            break;
    }
    if (got.size() > kMostSamples)
        got.resize(kMostSamples);
    return got;
}

void check_closed(const CswFileSource& source)
{
    check(source.file == nullptr, "file left open");
    check(source.samples == nullptr, "sample buffer left allocated");
}

// Checks a reading of source, opened or refused: of pulses that are whole,
// every sample as the model's; otherwise a start of them.
void check_reading(CswFileSource& source, bool opened, bool should_open, const Expected& e,
                   const std::vector<int8_t>& expected, bool whole)
{
    if (!opened) {
        check(!should_open, "a readable CSW file was refused");
        check(!source.failure().message.empty(), "a refusal without a message");
        check_closed(source);
        return;
    }
    check(should_open, "a CSW file that should be refused opened");
    check(source.get_sample_rate() == e.rate, "wrong sample rate");
    const std::vector<int8_t> got = read_samples(source);
    if (whole)
        check(got == expected, "the samples differ from the pulses");
    else
        check(got.size() <= expected.size() && std::equal(got.begin(), got.end(), expected.begin()),
              "the samples read as they come are not a start of the pulses'");
    check(source.close(), "close returned false");
    check_closed(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* path = scratch_path("source.csw");
    if (!write_file(path, data, size))
        return 0;
    const Expected e = model(data, size);
    const std::vector<int8_t> expected = model_samples(e);

    CswFileSource source;
    check_reading(source, source.open(path), e.header_good && e.whole, e, expected, true);

    // The same bytes as through a pipe: standard input is empty, so every byte is one handed first.
    static const bool quiet_input = std::freopen("/dev/null", "rb", stdin) != nullptr;
    check(quiet_input, "standard input could not be emptied");
    CswFileSource piped;
    piped.hand_first(std::vector<uint8_t>(data, data + size));
    check_reading(piped, piped.open("-"), e.header_good, e, expected, e.whole);
    return 0;
}
