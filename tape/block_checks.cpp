/*
 * Judges tape blocks as a decoder leaves them in a fixed-size buffer. The file name's terminating
 * zero is found first, then header fields are read at offsets from it and the header and data CRCs
 * are checked. PaddedBlock counts bytes past the read length as zero, so a short reading is judged
 * as the buffer holds it. block_is_bad adds the decoder's frame errors to the CRC verdict.
 */
#include "tape/block_checks.h"

#include <algorithm>
#include <cstring>

#include "decoder/block_reader.h"

namespace {
uint16_t crc_step(uint16_t crc, uint8_t byte)
{
    // The byte enters at the high end, and each of eight shifts folds in the polynomial when a 1
    // leaves the top bit.
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    return crc;
}

// The bytes of a block as the block buffer holds them: zero after the ones read.
struct PaddedBlock {
    const uint8_t* bytes;
    size_t length;

    uint8_t at(size_t i) const { return i < length ? bytes[i] : 0; }
    uint16_t little_endian16(size_t i) const { return static_cast<uint16_t>(at(i) | at(i + 1) << 8); }

    // The CRC of count bytes from offset from.
    uint16_t crc(size_t from, size_t count) const
    {
        // Bytes past length enter the CRC as zeros; for example, with length 10, from 8 and count
        // 5, two real bytes go in and then three zeros.
        const size_t read = from < length ? std::min(count, length - from) : 0;
        uint16_t value = 0;
        for (size_t i = 0; i < read; ++i)
            value = crc_step(value, bytes[from + i]);
        for (size_t i = read; i < count; ++i)
            value = crc_step(value, 0);
        return value;
    }

    bool crc_differs(uint16_t crc, size_t stored_at) const
    {
        // The tape stores the CRC high byte first, so the high byte is compared at stored_at.
        return (crc >> 8) != at(stored_at) || (crc & 0xFF) != at(stored_at + 1);
    }
};
}  // namespace

uint16_t tape_crc16(const uint8_t* bytes, size_t count)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < count; ++i)
        crc = crc_step(crc, bytes[i]);
    return crc;
}

bool tape_crc16_follows(const uint8_t* bytes, size_t count)
{
    // This reads the two bytes after count, so bytes must hold count + 2.
    const uint16_t crc = tape_crc16(bytes, count);
    return bytes[count] == (crc >> 8) && bytes[count + 1] == (crc & 0xFF);
}

size_t tape_block_name_length(const uint8_t* block, size_t length)
{
    const size_t read = std::min(length, kBlockBufferSize);
    // The name follows the sync byte, so the search starts at 1. A reading of one byte finds no
    // zero and gives length 0.
    if (read > 1) {
        if (const void* zero = std::memchr(block + 1, 0, read - 1))
            return static_cast<size_t>(static_cast<const uint8_t*>(zero) - (block + 1));
    }
    // No zero among the bytes read: the first byte after them is one, unless the buffer ends there.
    return read < kBlockBufferSize ? std::max<size_t>(read, 1) - 1 : kBlockBufferSize - 1;
}

uint16_t tape_block_number(const uint8_t* block, size_t length, size_t name_end)
{
    return PaddedBlock{block, length}.little_endian16(name_end + kBlockNumberAt);
}

uint16_t tape_block_data_length(const uint8_t* block, size_t length, size_t name_end)
{
    return PaddedBlock{block, length}.little_endian16(name_end + kDataLengthAt);
}

bool tape_block_is_last(const uint8_t* block, size_t length, size_t name_end)
{
    return PaddedBlock{block, length}.at(name_end + kBlockFlagAt) & kFlagLastBlock;
}

bool tape_block_header_is_good(const uint8_t* block, size_t length)
{
    if (length > kBlockBufferSize)
        return false;
    const PaddedBlock b{block, length};
    const size_t name_end = 1 + tape_block_name_length(block, length);  // the zero byte after the name
    // This fails when the name's zero byte lies beyond the bytes read, which means the name was
    // cut short.
    if (length < name_end + 1)
        return false;
    // Fields the buffer cannot hold were never read: such a block is bad.
    if (name_end + kDataAt > kBlockBufferSize)
        return false;
    // The header CRC covers everything from the name up to the CRC itself.
    return !b.crc_differs(b.crc(1, name_end + kHeaderCrcAt - 1), name_end + kHeaderCrcAt);
}

bool tape_block_is_bad(const uint8_t* block, size_t length)
{
    if (!tape_block_header_is_good(block, length))
        return true;
    const PaddedBlock b{block, length};
    const size_t name_end = 1 + tape_block_name_length(block, length);
    if (b.at(name_end + kBlockFlagAt) & kFlagNoData)
        return false;

    const size_t data_length = b.little_endian16(name_end + kDataLengthAt);
    // The data and its two CRC bytes must fit inside the buffer.
    if (name_end + kDataAt + data_length + 2 > kBlockBufferSize)
        return true;
    return b.crc_differs(b.crc(name_end + kDataAt, data_length), name_end + kDataAt + data_length);
}

size_t tape_block_required_length(const uint8_t* block, size_t length)
{
    const PaddedBlock b{block, length};
    const size_t name_end = 1 + tape_block_name_length(block, length);
    // For example, a 3-byte name puts name_end at 4, giving 24 bytes without data, or 24 + 256 + 2
    // = 282 bytes with 256 data bytes.
    size_t required = name_end + kDataAt;
    if (!(b.at(name_end + kBlockFlagAt) & kFlagNoData))
        required += b.little_endian16(name_end + kDataLengthAt) + 2u;
    return required;
}

size_t tape_block_asked_length(const uint8_t* block, size_t length)
{
    return tape_block_header_is_good(block, length) ? tape_block_required_length(block, length) : 0;
}

size_t tape_block_content_length(const uint8_t* block, size_t length)
{
    return std::min(tape_block_required_length(block, length), length);
}

bool block_is_bad(const DecodedBlock& block)
{
    const uint8_t* bytes = block.bytes.data();
    const size_t length = block.bytes.size();
    if (tape_block_is_bad(bytes, length))
        return true;
    // first_error counts bytes, so a failed frame at or past the required length lies after the
    // block and is ignored.
    return block.frame_error && block.first_error < tape_block_required_length(bytes, length);
}
