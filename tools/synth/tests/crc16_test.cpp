#include "synth/crc16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const uint8_t* bytes_of(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(Crc16, MatchesPublishedCheckValues)
{
    struct Case {
        std::string text;
        uint16_t crc;
    };
    const Case cases[] = {
        {"123456789", 0x31C3},  // the catalogue check value for these parameters
        {"abc", 0x9DD6},        // short message
        {"A", 0x58E5},          // a single byte
        {"", 0x0000},           // nothing: the initial value, no final xor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(synth::crc16(bytes_of(c.text), c.text.size()), c.crc);
    }
}

// With no reflection and no final xor, a message followed by its CRC high byte first has
// a CRC of zero: this pins down the byte order that blocks store their CRCs in.
TEST(Crc16, MessageFollowedByItsCrcHighByteFirstChecksToZero)
{
    const std::vector<std::vector<uint8_t>> messages = {
        {0x00},                           // a zero byte
        {0xFF, 0xFF, 0xFF},               // all ones
        {0x2A, 0x48, 0x49, 0x00},         // looks like a block start
        std::vector<uint8_t>(256, 0xA5),  // a full block of data
    };
    for (const std::vector<uint8_t>& m : messages) {
        std::vector<uint8_t> with_crc = m;
        const uint16_t crc = synth::crc16(m.data(), m.size());
        with_crc.push_back(static_cast<uint8_t>(crc >> 8));
        with_crc.push_back(static_cast<uint8_t>(crc & 0xFF));
        EXPECT_EQ(synth::crc16(with_crc.data(), with_crc.size()), 0) << "message of " << m.size();
    }
}

}  // namespace
