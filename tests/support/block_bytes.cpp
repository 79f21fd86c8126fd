/*
 * Builds the raw bytes of one tape block for tests: a sync byte, a name ended by zero, header
 * fields with multi-byte numbers low byte first, then a CRC over the header and a CRC over the
 * data, each CRC stored high byte first.
 */
#include "tests/support/block_bytes.h"

#include "decoder/block_reader.h"
#include "tape/block_checks.h"

std::vector<uint8_t> make_block(const std::string& name, uint16_t number, std::vector<uint8_t> data, uint8_t flag)
{
    std::vector<uint8_t> b;
    b.reserve(name.size() + data.size() + 32);
    b.push_back(kSyncByte);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    for (uint8_t v : {0x00, 0x19, 0x00, 0x00, 0x23, 0x80, 0x00, 0x00})  // load and execution addresses
        b.push_back(v);
    // Block number and data length are written low byte first: number 0x0102 gives 02 then 01.
    b.push_back(static_cast<uint8_t>(number));
    b.push_back(static_cast<uint8_t>(number >> 8));
    b.push_back(static_cast<uint8_t>(data.size()));
    b.push_back(static_cast<uint8_t>(data.size() >> 8));
    b.push_back(flag);
    for (int i = 0; i < 4; ++i)
        b.push_back(0);
    // The header CRC skips the sync byte and covers the bytes from the name through the four
    // zeros.
    const uint16_t header_crc = tape_crc16(b.data() + 1, b.size() - 1);
    b.push_back(static_cast<uint8_t>(header_crc >> 8));
    b.push_back(static_cast<uint8_t>(header_crc));
    // The data CRC covers the data alone and is taken before the data is copied in.
    const uint16_t data_crc = tape_crc16(data.data(), data.size());
    b.insert(b.end(), data.begin(), data.end());
    b.push_back(static_cast<uint8_t>(data_crc >> 8));
    b.push_back(static_cast<uint8_t>(data_crc));
    return b;
}
