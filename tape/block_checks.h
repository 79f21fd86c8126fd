#pragma once
#include <cstddef>
#include <cstdint>

#include "decoder/decoded_block.h"

// Offsets in a tape block, counted from the zero byte that ends the file
// name (at 1 + n for a name of n bytes); the sync byte is at 0.
constexpr size_t kLoadAddressAt = 1;  // 4 bytes
constexpr size_t kExecAddressAt = 5;  // 4 bytes
constexpr size_t kBlockNumberAt = 9;  // 2 bytes, little-endian
constexpr size_t kDataLengthAt = 11;  // 2 bytes, little-endian
constexpr size_t kBlockFlagAt = 13;   // 1 byte
constexpr size_t kHeaderCrcAt = 18;   // 2 bytes, high byte first
constexpr size_t kDataAt = 20;        // the data, then its CRC, high byte first

constexpr uint8_t kFlagLastBlock = 0x80;
constexpr uint8_t kFlagNoData = 0x40;

// CRC-16 with polynomial 0x1021, initial value 0, most significant bit first.
constexpr uint16_t kCrcPolynomial = 0x1021;

// The CRC of count bytes, as a number (0 for none); the tape holds it high byte first.
uint16_t tape_crc16(const uint8_t* bytes, size_t count);
// True when count bytes are followed by their CRC as the tape holds it.
bool tape_crc16_follows(const uint8_t* bytes, size_t count);

// A block is judged as a reading leaves it: length bytes, sync byte first,
// every byte after them reading as zero up to the block buffer's size, which
// no field may pass.

// Length of the file name of a block of length bytes, bounded by the block buffer.
size_t tape_block_name_length(const uint8_t* block, size_t length);
// The number of a block of length bytes whose name ends at name_end, bytes not read as zero.
uint16_t tape_block_number(const uint8_t* block, size_t length, size_t name_end);
// The data length of the same block, read the same way.
uint16_t tape_block_data_length(const uint8_t* block, size_t length, size_t name_end);
// True when the same block's flag marks it the last of its file, read the same way.
bool tape_block_is_last(const uint8_t* block, size_t length, size_t name_end);
// True when the block's name, number and the rest of its header can be
// trusted: the name's zero byte was read and the header CRC matches.
bool tape_block_header_is_good(const uint8_t* block, size_t length);
// True when the block is bad: name cut short, a CRC that does not match, or
// fields that would lie outside the block buffer.
bool tape_block_is_bad(const uint8_t* block, size_t length);
// The bytes a block's header asks for, through its data CRC (through the
// header CRC when it has no data to check), however many were read.
size_t tape_block_required_length(const uint8_t* block, size_t length);
// The bytes a block's header asks for when its header can be trusted; 0 when it cannot.
size_t tape_block_asked_length(const uint8_t* block, size_t length);
// Of a good block, the bytes that make it: what any good reading of it
// shares, whatever a reading took in after it.
size_t tape_block_content_length(const uint8_t* block, size_t length);
// The same for a block as a decoder read it; a frame that failed among the
// bytes its header asks for also makes it bad. One that failed after them
// (silence or the end of the recording right after the block) does not:
// every byte of the block was read whole.
bool block_is_bad(const DecodedBlock& block);
