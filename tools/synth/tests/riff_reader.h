#pragma once

// The tests' own walk over RIFF WAVE bytes, to check what the writer produced.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace synth_test {

struct Chunk {
    std::string id;
    uint32_t size = 0;  // as written
    size_t body = 0;    // offset of the chunk body in the file
    size_t length = 0;  // body bytes present
};

struct Riff {
    uint32_t size = 0;  // the RIFF size field
    std::string form;
    std::vector<Chunk> chunks;
};

// Little-endian fields.
uint16_t le16(std::span<const uint8_t> b, size_t at);
uint32_t le32(std::span<const uint8_t> b, size_t at);
uint64_t le64(std::span<const uint8_t> b, size_t at);

// The chunks in file order, stepping over pad bytes when padded (else expecting none); a
// data chunk whose size is 0, 0xFFFFFFFF or more than the file holds runs to the end of
// the file. nullopt when the bytes are not a well-formed RIFF file.
std::optional<Riff> read_riff(std::span<const uint8_t> bytes, bool padded = true);

// What a format chunk says, the extensible format resolved to its sub-format's tag.
struct Format {
    uint16_t stored_tag = 0;  // as in the chunk: 1, 3 or 0xFFFE
    uint16_t tag = 0;         // 1 or 3
    int channels = 0;
    uint32_t rate = 0;
    int bits = 0;
};
std::optional<Format> wav_format(std::span<const uint8_t> bytes, bool padded = true);

// One channel of a PCM or float WAV's data as values, integers scaled to [-1, 1]; empty
// when it cannot be read.
std::vector<float> wav_channel(std::span<const uint8_t> bytes, int channel, bool padded = true);

}  // namespace synth_test
