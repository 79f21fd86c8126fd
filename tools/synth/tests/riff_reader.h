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
    uint32_t size = 0;  // as written; 0xFFFFFFFF for a streamed data chunk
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

// The chunks in file order, stepping over pad bytes; a chunk of size 0xFFFFFFFF runs to
// the end of the file. nullopt when the bytes are not a well-formed RIFF file.
std::optional<Riff> read_riff(std::span<const uint8_t> bytes);

// One channel of a PCM WAV's data as values in [-1, 1]; empty when it cannot be read.
std::vector<float> wav_channel(std::span<const uint8_t> bytes, int channel);

}  // namespace synth_test
