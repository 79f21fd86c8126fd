#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoder/block_reader.h"
#include "decoder/decoded_block.h"
#include "tape/block_checks.h"
#include "tests/support/block_bytes.h"

namespace {

TEST(TapeCrc, CheckValues)
{
    struct Case {
        std::string bytes;
        uint8_t high, low;
    } cases[] = {
        {"123456789", 0x31, 0xC3},  // the catalogue check value
        {"abc", 0x9D, 0xD6},
        {std::string(17, '\0'), 0x00, 0x00},  // zero bytes give zero
        {"", 0x00, 0x00},                     // nothing gives zero
    };
    for (const Case& c : cases) {
        const uint16_t crc = tape_crc16(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(crc >> 8, c.high) << c.bytes;
        EXPECT_EQ(crc & 0xFF, c.low) << c.bytes;
    }
}

bool is_bad(const std::vector<uint8_t>& block)
{
    return tape_block_is_bad(block.data(), block.size());
}

size_t name_length(const std::vector<uint8_t>& block)
{
    return tape_block_name_length(block.data(), block.size());
}

std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

TEST(TapeBlock, LayoutOfATenByteName)
{
    const std::vector<uint8_t> b = make_block("ABCDEFGHIJ", 0x0102, std::vector<uint8_t>(256, 0x11), 0x80);
    ASSERT_EQ(b.size(), 289u);
    EXPECT_EQ(b[20], 0x02);  // block number, low byte first
    EXPECT_EQ(b[21], 0x01);
    EXPECT_EQ(b[22], 0x00);  // data length 256
    EXPECT_EQ(b[23], 0x01);
    EXPECT_EQ(b[24], 0x80);  // flag
    EXPECT_EQ(name_length(b), 10u);
    EXPECT_FALSE(is_bad(b));
}

TEST(TapeBlock, Verdicts)
{
    const std::vector<uint8_t> good = make_block("GAME", 3, {1, 2, 3, 4, 5});
    const size_t n = 4;
    const std::vector<uint8_t> no_data_check = make_block("GAME", 0, {9, 9}, kFlagNoData);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool bad;
    } cases[] = {
        {"a good block", good, false},
        {"nothing captured", {}, true},
        {"sync and a zero byte only: all fields read as zero", {kSyncByte, 0}, false},
        {"cut inside the name", cut(good, 3), true},
        {"cut after the name: the header reads as zeros, which its CRC does not match", cut(good, n + 2), true},
        {"header byte changed", with(good, n + 3, 0x77), true},
        {"header CRC stored low byte first", with(with(good, n + 19, good[n + 20]), n + 20, good[n + 19]), true},
        {"data byte changed", with(good, n + 22, 0x77), true},
        {"data CRC low byte changed", with(good, good.size() - 1, good.back() ^ 1), true},
        {"bytes after the data CRC do not matter",
         [&] {
             auto b = good;
             b.push_back(0xEE);
             return b;
         }(),
         false},
        {"no-data flag: bad data passes", with(no_data_check, n + 21, 0x00), false},
        {"no-data flag: data missing passes", cut(no_data_check, n + 21), false},
        {"empty data needs a zero data CRC", make_block("E", 0, {}), false},
        {"empty data with a non-zero data CRC", with(make_block("E", 0, {}), 1 + 1 + 20, 1), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_bad(c.bytes), c.bad);
    }
}

TEST(TapeBlock, NeverReadsPastTheBuffer)
{
    // A name with no zero byte anywhere in the buffer.
    const std::vector<uint8_t> no_zero(kBlockBufferSize, 'A');
    EXPECT_EQ(name_length(no_zero), kBlockBufferSize - 1);
    EXPECT_TRUE(is_bad(no_zero));

    // A name so long that the header would end past the buffer.
    std::vector<uint8_t> long_name(kBlockBufferSize - 10, 'B');
    long_name[0] = kSyncByte;
    long_name.back() = 0;
    EXPECT_TRUE(is_bad(long_name));

    // A long name and a data length that together point past the buffer,
    // with a header CRC that matches: the data CRC would lie outside.
    const std::string name(70000, 'N');
    std::vector<uint8_t> b = make_block(name, 0, {});
    const size_t name_end = 1 + name.size();
    b[name_end + 11] = 0xFF;  // data length 0xFFFF
    b[name_end + 12] = 0xFF;
    const uint16_t crc = tape_crc16(b.data() + 1, name_end + 17);
    b[name_end + 18] = static_cast<uint8_t>(crc >> 8);
    b[name_end + 19] = static_cast<uint8_t>(crc);
    EXPECT_TRUE(is_bad(b));
}

// A block as a decoder read it is judged the same way, and a frame that
// failed among the bytes its header asks for makes it bad whatever its CRCs;
// one that failed after them (the block ran into silence or the end of the
// recording) does not.
TEST(TapeBlock, TheBlockAsRead)
{
    const std::vector<uint8_t> good = make_block("GAME", 3, {1, 2, 3, 4, 5});
    struct Case {
        const char* what;
        bool frame_error;
        size_t first_error;
        bool bad;
    } cases[] = {
        {"no frame failed", false, DecodedBlock::kNoError, false},
        {"a frame in the header failed", true, 10, true},
        {"the data CRC's last frame failed", true, good.size() - 1, true},
        {"the frame after the data CRC failed", true, good.size(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedBlock block;
        block.bytes = good;
        block.frame_error = c.frame_error;
        block.first_error = c.first_error;
        EXPECT_EQ(block_is_bad(block), c.bad);
    }
}

}  // namespace
