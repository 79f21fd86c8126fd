#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Tape blocks written out byte by byte, for tests that judge or repair them.

// A well-formed block: sync, name, zero, header with its CRC, data with its CRC.
std::vector<uint8_t> make_block(const std::string& name, uint16_t number, std::vector<uint8_t> data, uint8_t flag = 0);
