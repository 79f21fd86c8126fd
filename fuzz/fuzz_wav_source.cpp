// Feeds arbitrary bytes to the WAV source as a file and reads every sample.
// Besides memory faults, each input is checked against a model of what the
// source is meant to deliver: the walk of the chunks (the last format chunk
// and the last data chunk win, a bad format chunk refuses the file at once, a
// zero pad byte after an odd chunk is skipped when a chunk id follows it),
// the samples from the start of the data to its end when its size fits in
// the file, else to the end of the file, and the channel chosen, which the
// input's size picks so that every choice gets its turn. The same bytes are
// then read as they would come through a pipe: walked once, the first data
// chunk taken (a format chunk must come before it), its size counted unless
// it is 0 or 0xFFFFFFFF.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sources/wav_file_source.h"

namespace {

constexpr const char* kNullDevice = "/dev/null";

struct Expected {
    bool opens = false;
    int32_t rate = 0;
    std::vector<int8_t> samples;
};

struct Format {
    uint32_t tag = 0, channels = 0, rate = 0, bits = 0;
};

uint64_t le(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

int32_t channel_choice(size_t size)
{
    constexpr int32_t kChoices[] = {1, 2, 3, 4, 5, 6, 7, 8, kChannelRight, kChannelMix};
    return kChoices[size % (sizeof kChoices / sizeof kChoices[0])];
}

bool readable(const Format& f)
{
    const bool encoding = (f.tag == 1 && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)) ||
                          (f.tag == 3 && (f.bits == 32 || f.bits == 64));
    return encoding && f.channels >= 1 && f.channels <= 8 && f.rate >= 1 && f.rate <= 1000000;
}

// floor(x * 128) within -128..127, NaN 0.
int8_t from_float(double x)
{
    if (std::isnan(x))
        return 0;
    const double v = std::floor(x * 128.0);
    return static_cast<int8_t>(v > 127 ? 127 : v < -128 ? -128 : v);
}

// One channel's sample as a number: integers sign-extended (8-bit data are unsigned), floats as they are.
double value(const uint8_t* p, const Format& f)
{
    const int bytes = static_cast<int>(f.bits / 8);
    const uint64_t raw = le(p, bytes);
    if (f.tag == 3)
        return bytes == 4 ? std::bit_cast<float>(static_cast<uint32_t>(raw)) : std::bit_cast<double>(raw);
    if (bytes == 1)
        return static_cast<double>(raw) - 128;
    const uint64_t sign = uint64_t{1} << (8 * bytes - 1);
    return static_cast<double>(static_cast<int64_t>(raw ^ sign) - static_cast<int64_t>(sign));
}

// streaming: read as through a pipe, where the walk ends at the first data chunk.
Expected model(const uint8_t* data, size_t size, int32_t choice, bool streaming)
{
    Expected e;
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return e;
    Format format;
    bool format_seen = false;
    int64_t data_start = -1;
    uint64_t data_size = 0;
    // Positions may run past the end: a chunk size is believed until a read fails.
    uint64_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* header = data + pos;
        const uint64_t chunk_size = le(header + 4, 4);
        pos += 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            // All the fields are read before any is judged; one cut short refuses the file.
            if (chunk_size < 16 || pos + 16 > size)
                return e;
            Format f;
            f.tag = static_cast<uint32_t>(le(data + pos, 2));
            f.channels = static_cast<uint32_t>(le(data + pos + 2, 2));
            f.rate = static_cast<uint32_t>(le(data + pos + 4, 4));
            f.bits = static_cast<uint32_t>(le(data + pos + 14, 2));
            if (f.tag == 0xFFFE) {
                if (chunk_size < 40 || pos + 40 > size)
                    return e;
                static const uint8_t kTail[12] = {0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
                const uint8_t* guid = data + pos + 24;
                const bool known = le(guid + 2, 2) == 0 && std::memcmp(guid + 4, kTail, 12) == 0;
                f.tag = known ? static_cast<uint32_t>(le(guid, 2)) : 0xFFFE;
            }
            if (!readable(f))
                return e;
            format = f;
            format_seen = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (streaming && !format_seen)
                return e;
            data_start = static_cast<int64_t>(pos);
            data_size = chunk_size;
            if (streaming)
                break;
        }
        // Through a pipe a chunk cut short by the end ends the walk without data.
        if (streaming && pos + chunk_size > size)
            return e;
        pos += chunk_size;
        if (chunk_size % 2 != 0 && pos + 5 <= size && data[pos] == 0) {
            bool id = true;
            for (int i = 1; i <= 4; ++i)
                id &= data[pos + i] >= 0x20 && data[pos + i] <= 0x7E;
            pos += id ? 1 : 0;
        }
    }
    if (!format_seen || data_start < 0 || choice > static_cast<int32_t>(format.channels))
        return e;
    e.opens = true;
    e.rate = static_cast<int32_t>(format.rate);

    const size_t width = format.bits / 8;
    const size_t stride = width * format.channels;
    const bool known = data_size != 0 && data_size != 0xFFFFFFFF;
    const bool fits = known && data_start + data_size <= size;
    // Through a pipe a known size counts even when the input ends before it.
    const size_t end =
        fits || (streaming && known) ? static_cast<size_t>(std::min<uint64_t>(data_start + data_size, size)) : size;
    const bool mix = choice == kChannelMix && format.channels > 1;
    size_t channel = choice >= 1 ? static_cast<size_t>(choice - 1) : 0;
    if (choice == kChannelRight && format.channels > 1)
        channel = 1;
    for (size_t at = static_cast<size_t>(data_start); at + stride <= end; at += stride) {
        if (!mix) {
            const double v = value(data + at + channel * width, format);
            // An integer's top byte: its value divided by the weight of that byte, rounded down.
            e.samples.push_back(format.tag == 3
                                    ? from_float(v)
                                    : static_cast<int8_t>(std::floor(std::ldexp(v, -8 * (int(width) - 1)))));
            continue;
        }
        double sum = 0;
        for (size_t c = 0; c < format.channels; ++c)
            sum += value(data + at + c * width, format);
        const double mean = sum / format.channels;
        e.samples.push_back(format.tag == 3 ? from_float(mean)
                                            : static_cast<int8_t>(std::floor(std::ldexp(mean, -8 * (int(width) - 1)))));
    }
    return e;
}

void check_closed(const WavFileSource& source)
{
    check(source.file == nullptr, "file left open");
    check(source.samples == nullptr, "sample buffer left allocated");
    check(source.frame_buffer == nullptr, "frame buffer left set");
}

// Reads every sample of source, opened or refused, against what the model expects.
void check_reading(WavFileSource& source, bool opened, const Expected& expected)
{
    if (!opened) {
        check(!expected.opens, "a readable file was refused");
        check(!source.failure().message.empty(), "a refusal without a message");
        check_closed(source);
        return;
    }
    check(expected.opens, "a file that should be refused opened");
    check(source.get_sample_rate() == expected.rate, "wrong sample rate");

    size_t count = 0;
    while (!source.at_end()) {
        const int8_t sample = source.next_sample();
        check(count < expected.samples.size(), "more samples than the file holds");
        check(sample == expected.samples[count], "a sample differs from the file");
        ++count;
    }
    check(count == expected.samples.size(), "fewer samples than the file holds");
    check(source.next_sample() == -1, "a sample after the end was not -1");
    check(source.at_end(), "at_end turned false again");

    check(source.close(), "close returned false");
    check_closed(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* path = scratch_path("source.wav");
    if (!write_file(path, data, size))
        return 0;

    // A file that cannot be opened: refused with the message and the system's reason, nothing held.
    WavFileSource missing(kChannelLeft);
    check(!missing.open("/nonexistent-cassora-fuzz/x.wav"), "a missing file opened");
    check(!missing.failure().message.empty() && missing.failure().error_number != 0,
          "a missing file set no message or reason");
    check_closed(missing);

    const int32_t choice = channel_choice(size);
    WavFileSource source(choice);
    check_reading(source, source.open(path), model(data, size, choice, false));

    // The same bytes as through a pipe: standard input is empty, so every byte is one handed first.
    static const bool quiet_input = std::freopen(kNullDevice, "rb", stdin) != nullptr;
    check(quiet_input, "standard input could not be emptied");
    WavFileSource piped(choice);
    piped.hand_first(std::vector<uint8_t>(data, data + size));
    check_reading(piped, piped.open("-"), model(data, size, choice, true));
    return 0;
}
