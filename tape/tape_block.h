#pragma once
#include <cstddef>
#include <cstdint>

// Offsets in a tape block, counted from the zero byte that ends the file
// name (at 1 + n for a name of n bytes); the sync byte is at 0.
constexpr size_t kLoadAddressAt = 1;       // 4 bytes
constexpr size_t kExecAddressAt = 5;       // 4 bytes
constexpr size_t kBlockNumberAt = 9;       // 2 bytes, little-endian
constexpr size_t kDataLengthAt = 11;       // 2 bytes, little-endian
constexpr size_t kBlockFlagAt = 13;        // 1 byte
constexpr size_t kHeaderCrcAt = 18;        // 2 bytes, high byte first
constexpr size_t kDataAt = 20;             // the data, then its CRC, high byte first

constexpr uint8_t kFlagLastBlock = 0x80;
constexpr uint8_t kFlagNoData = 0x40;

// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first.
constexpr uint16_t kCrcPolynomial = 0x1021;

struct TapeCrc {
    uint8_t crc_high;
    uint8_t crc_low;
};
extern TapeCrc tape_crc_result;

// Leaves the CRC of count bytes in tape_crc_result (0 for none).
void tape_crc(const uint8_t* bytes, size_t count);
// The CRC of count bytes, as a number.
uint16_t tape_crc16(const uint8_t* bytes, size_t count);
// Length of the file name of the captured block, bounded by the buffer.
size_t block_name_length();
// True when the captured block is bad: frame error, name cut short, a CRC
// that does not match, or fields that would lie outside the buffer.
bool block_is_bad();
