// Feeds arbitrary bytes to the WAV source as a file and reads every sample.
// Besides memory faults, each input is checked against a model of what the
// source is meant to deliver: the walk of the chunks (the last format chunk
// and the last data chunk win, a bad format chunk refuses the file at once)
// and the samples from the start of the data to the end of the file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "sources/wav_file_source.h"

namespace {

struct Expected {
    bool opens = false;
    int32_t rate = 0;
    std::vector<int8_t> samples;
};

uint32_t le(const uint8_t* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

Expected model(const uint8_t* data, size_t size)
{
    Expected e;
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return e;
    bool format_seen = false, stereo = false, sixteen = false;
    int64_t data_start = -1;
    // Positions may run past the end: a chunk size is believed until a read fails.
    uint64_t pos = 12;
    while (pos + 8 <= size) {
        const uint8_t* header = data + pos;
        const uint32_t chunk_size = le(header + 4, 4);
        pos += 8;
        uint64_t rest = chunk_size;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunk_size < 16)
                return e;
            // Each field is tested as it is read: one cut short refuses the file.
            if (pos + 2 > size || le(data + pos, 2) != 1)
                return e;
            if (pos + 4 > size)
                return e;
            const uint32_t channels = le(data + pos + 2, 2);
            if (channels != 1 && channels != 2)
                return e;
            if (pos + 8 > size)
                return e;
            e.rate = static_cast<int32_t>(le(data + pos + 4, 4));
            if (pos + 16 > size)
                return e;
            const uint32_t bits = le(data + pos + 14, 2);
            if (bits != 8 && bits != 16)
                return e;
            format_seen = true;
            stereo = channels == 2;
            sixteen = bits == 16;
            pos += 16;
            rest -= 16;
        } else if (std::memcmp(header, "data", 4) == 0) {
            data_start = static_cast<int64_t>(pos);
        }
        pos += rest;
    }
    if (!format_seen || data_start < 0)
        return e;
    e.opens = true;
    const size_t stride = (stereo ? 2u : 1u) * (sixteen ? 2u : 1u);
    const size_t offset = sixteen ? 1 : 0;
    for (size_t at = static_cast<size_t>(data_start); at + stride <= size; at += stride) {
        const uint8_t byte = data[at + offset];
        e.samples.push_back(static_cast<int8_t>(sixteen ? byte : byte ^ 0x80));
    }
    return e;
}

void check_closed(const WavFileSource& source)
{
    check(source.file == nullptr, "file left open");
    check(source.samples == nullptr, "sample buffer left allocated");
    check(source.frame_buffer == nullptr, "frame buffer left set");
}

WavFileSource source;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* path = scratch_path("source.wav");
    reset_all_modules();
    if (!write_file(path, data, size))
        return 0;

    // A file that cannot be opened: refused with the message and the system's reason, nothing held.
    check(!source.open("/nonexistent-cassora-fuzz/x.wav"), "a missing file opened");
    check(error_message != nullptr && error_number != 0, "a missing file set no message or reason");
    check_closed(source);

    const Expected expected = model(data, size);
    const bool opened = source.open(path);
    if (!opened) {
        check(!expected.opens, "a readable file was refused");
        check(error_message != nullptr, "a refusal without a message");
        check_closed(source);
        return 0;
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
    return 0;
}
