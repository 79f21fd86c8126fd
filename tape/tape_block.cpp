#include "tape/tape_block.h"

#include <cstring>

#include "decoder/block_reader.h"
#include "decoder/frames.h"

TapeCrc tape_crc_result;

uint16_t tape_crc16(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    }
    return crc;
}

void tape_crc(const uint8_t* bytes, size_t count)
{
    const uint16_t crc = tape_crc16(bytes, count);
    tape_crc_result.crc_high = static_cast<uint8_t>(crc >> 8);
    tape_crc_result.crc_low = static_cast<uint8_t>(crc);
}

size_t block_name_length()
{
    const uint8_t* name = capture.block_buffer + 1;
    const void* zero = std::memchr(name, 0, kBlockBufferSize - 1);
    return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - name) : kBlockBufferSize - 1;
}

namespace {
bool crc_differs_from(const uint8_t* stored)
{
    return tape_crc_result.crc_high != stored[0] || tape_crc_result.crc_low != stored[1];
}
}  // namespace

bool block_is_bad()
{
    if (frames.frame_error)
        return true;

    const uint8_t* const buffer = capture.block_buffer;
    const size_t name_length = block_name_length();
    const size_t name_end = 1 + name_length;  // the zero byte after the name
    if (captured_length() < name_end + 1)
        return true;
    // Fields the buffer cannot hold were never captured: such a block is bad.
    if (name_end + kDataAt > kBlockBufferSize)
        return true;

    // The header CRC covers everything from the name up to the CRC itself.
    tape_crc(buffer + 1, name_end + kHeaderCrcAt - 1);
    if (crc_differs_from(buffer + name_end + kHeaderCrcAt))
        return true;

    if (buffer[name_end + kBlockFlagAt] & kFlagNoData)
        return false;

    const size_t data_length =
        buffer[name_end + kDataLengthAt] + 256u * buffer[name_end + kDataLengthAt + 1];
    if (name_end + kDataAt + data_length + 2 > kBlockBufferSize)
        return true;
    tape_crc(buffer + name_end + kDataAt, data_length);
    return crc_differs_from(buffer + name_end + kDataAt + data_length);
}
