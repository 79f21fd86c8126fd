#pragma once

// The tests' own reading of a block's bytes, field by field from the tape layout, so that
// the layout code is checked against an independent reading.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace synth_test {

struct BlockFields {
    std::string name;
    uint32_t load = 0;
    uint32_t exec = 0;
    uint16_t number = 0;
    uint16_t length = 0;
    uint8_t flag = 0;
    uint32_t next = 0;
    std::vector<uint8_t> data;
    bool header_crc_ok = false;
    bool data_crc_ok = false;
};

// The fields of a block that starts with the sync byte; nullopt when the bytes are too
// short or long for the length field, or the sync byte or name terminator is missing.
std::optional<BlockFields> read_block(std::span<const uint8_t> bytes);

}  // namespace synth_test
