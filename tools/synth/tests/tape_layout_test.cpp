/*
 * Tests layout_file and layout_tape, which split each file into blocks of up to 256 data bytes
 * with a header in front. The header carries the name, addresses, block number, length, flag, next
 * address and a CRC16 for the header and one for the data. One test pins every byte offset of a
 * full block. Others read blocks back through read_block and compare them with the source, and
 * check the flags, the per-file numbering and the inputs that must be refused.
 */
#include "synth/tape_layout.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include "synth/crc16.h"
#include "tests/block_check.h"

namespace {

// Same i * 7 + 3 pattern: any run of 256 bytes holds distinct values, so shifted or misplaced data
// shows up as a mismatch.
std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}

// A 10-character name and a full block put every field at a known offset.
TEST(TapeLayout, FullBlockWithTenCharacterNameHasEveryFieldInPlace)
{
    // The addresses have distinct bytes so that byte order is visible, and exec uses all four
    // bytes of its field.
    synth::TapeFile f{"ABCDEFGHIJ", 0x00001900, 0xFFFF8023, counting(256)};
    f.next_address = 0x11223344;
    const std::vector<synth::Block> blocks = synth::layout_file(f);
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<uint8_t>& b = blocks[0].bytes;
    // 289 = 1 marker + 10 name + 1 terminator + 4 load + 4 exec + 2 number + 2 length + 1 flag + 4
    // next + 2 header CRC + 256 data + 2 data CRC.
    ASSERT_EQ(b.size(), 289u);

    EXPECT_EQ(b[0], 0x2A);
    EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 11), "ABCDEFGHIJ");
    EXPECT_EQ(b[11], 0x00);
    // Addresses are little-endian: 0x1900 is stored as 00 19 00 00.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 12, b.begin() + 16), (std::vector<uint8_t>{0x00, 0x19, 0x00, 0x00}));
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 16, b.begin() + 20), (std::vector<uint8_t>{0x23, 0x80, 0xFF, 0xFF}));
    EXPECT_EQ(b[20], 0x00);  // block number 0
    EXPECT_EQ(b[21], 0x00);
    EXPECT_EQ(b[22], 0x00);  // length 256, low byte first
    EXPECT_EQ(b[23], 0x01);
    EXPECT_EQ(b[24], 0x80);  // the only block is the last
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 25, b.begin() + 29), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
    // The header CRC covers 28 bytes from offset 1, name through next address, leaving out the
    // 0x2A at offset 0. Unlike the other fields, it is stored high byte first.
    const uint16_t header_crc = synth::crc16(b.data() + 1, 28);
    EXPECT_EQ(b[29], header_crc >> 8);
    EXPECT_EQ(b[30], header_crc & 0xFF);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 31, b.begin() + 287), f.data);
    // The data CRC is taken over the data bytes alone, not the header.
    const uint16_t data_crc = synth::crc16(f.data.data(), 256);
    EXPECT_EQ(b[287], data_crc >> 8);
    EXPECT_EQ(b[288], data_crc & 0xFF);

    EXPECT_EQ(blocks[0].name, "ABCDEFGHIJ");
    EXPECT_EQ(blocks[0].number, 0);
    EXPECT_TRUE(blocks[0].last);
    EXPECT_EQ(synth::data_length(blocks[0]), 256u);
}

// Files of every awkward size come apart into blocks that read back, by the tests' own
// reading of the layout, to the file with both CRCs good.
TEST(TapeLayout, FilesSplitIntoNumberedBlocksThatReadBack)
{
    struct Case {
        std::string name;
        size_t size;
        std::vector<uint16_t> lengths;
    };
    // Each case lists its expected block lengths: every block holds 256 bytes except a shorter
    // last one. For example, 600 bytes split as 256 + 256 + 88.
    const Case cases[] = {
        {"EMPTY", 0, {0}},                              // no data still makes one block
        {"X", 1, {1}},                                  // one-character name, one byte
        {"FULL", 256, {256}},                           // exactly one block
        {"JUSTOVER", 257, {256, 1}},                    // one byte spills over
        {"SIXHUNDRED", 600, {256, 256, 88}},            // three blocks, short last one
        {"A LONGER NAME THAN USUAL", 512, {256, 256}},  // names may be any length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const synth::TapeFile f{c.name, 0x3000, 0x3010, counting(c.size)};
        const std::vector<synth::Block> blocks = synth::layout_file(f);
        ASSERT_EQ(blocks.size(), c.lengths.size());
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(i);
            const bool last = i + 1 == blocks.size();
            const std::optional<synth_test::BlockFields> r = synth_test::read_block(blocks[i].bytes);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->name, c.name);
            EXPECT_EQ(r->load, 0x3000u);
            EXPECT_EQ(r->exec, 0x3010u);
            EXPECT_EQ(r->number, i);
            EXPECT_EQ(r->length, c.lengths[i]);
            // Only the last block of a file carries 0x80 in its flag byte.
            EXPECT_EQ(r->flag, last ? 0x80 : 0x00);
            // The next address was not set for these files, so it reads back as 0.
            EXPECT_EQ(r->next, 0u);
            EXPECT_TRUE(r->header_crc_ok);
            EXPECT_TRUE(r->data_crc_ok);
            EXPECT_EQ(blocks[i].number, static_cast<int>(i));
            EXPECT_EQ(blocks[i].last, last);
            EXPECT_EQ(synth::data_length(blocks[i]), c.lengths[i]);
            joined.insert(joined.end(), r->data.begin(), r->data.end());
        }
        // Joining the data of all blocks must give back the file, so no byte may be lost or
        // repeated at a block boundary.
        EXPECT_EQ(joined, f.data);
    }
}

TEST(TapeLayout, EmptyFileStillWritesZeroDataCrc)
{
    const std::vector<synth::Block> blocks = synth::layout_file({"E", 0, 0, {}});
    ASSERT_EQ(blocks.size(), 1u);
    const std::vector<uint8_t>& b = blocks[0].bytes;
    // With a one-character name, the block has 1 name byte plus 23 fixed bytes: marker,
    // terminator, the header fields, both CRCs and no data.
    ASSERT_EQ(b.size(), 1u + 23u);
    // The CRC over zero data bytes is still written, and it is 0.
    EXPECT_EQ(b[b.size() - 2], 0x00);
    EXPECT_EQ(b[b.size() - 1], 0x00);
    // The flag sits at 1 + 14: after the marker come 1 name byte, the terminator, 4 + 4 address
    // bytes, 2 number bytes and 2 length bytes.
    EXPECT_EQ(b[1 + 14], 0x80);
}

TEST(TapeLayout, ExtraFlagsGoOnEveryBlockBesideTheLastFlag)
{
    const std::vector<synth::Block> blocks =
        synth::layout_file({"NOCHECK", 0, 0, counting(300)}, synth::kNoDataCheckFlag);
    ASSERT_EQ(blocks.size(), 2u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const std::optional<synth_test::BlockFields> r = synth_test::read_block(blocks[i].bytes);
        ASSERT_TRUE(r.has_value());
        // The extra flag shows as 0x40 on every block; on the last block it is combined with 0x80
        // to give 0xC0.
        EXPECT_EQ(r->flag, i == 1 ? 0xC0 : 0x40) << "block " << i;
        EXPECT_TRUE(r->header_crc_ok) << "the header CRC covers the flag";
    }
}

TEST(TapeLayout, TapeNumbersBlocksFromZeroInEachFile)
{
    const std::vector<synth::Block> blocks =
        synth::layout_tape({{"ONE", 0, 0, counting(300)}, {"TWO", 0, 0, counting(10)}, {"THREE", 0, 0, counting(513)}});
    std::vector<std::pair<std::string, int>> seen;
    std::vector<bool> last;
    for (const synth::Block& b : blocks) {
        seen.emplace_back(b.name, b.number);
        last.push_back(b.last);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                        {"ONE", 0}, {"ONE", 1}, {"TWO", 0}, {"THREE", 0}, {"THREE", 1}, {"THREE", 2}}));
    // last marks the final block of each file, not only the end of the tape.
    EXPECT_EQ(last, (std::vector<bool>{false, true, true, false, false, true}));
}

TEST(TapeLayout, RefusesWhatCannotBeWritten)
{
    // A zero byte would end the name early.
    EXPECT_THROW(synth::layout_file({std::string("A\0B", 3), 0, 0, {}}), std::invalid_argument);
    // Block numbers are 16 bits: 65536 blocks fit, one more byte does not.
    EXPECT_EQ(synth::layout_file({"BIG", 0, 0, std::vector<uint8_t>(65536 * 256)}).size(), 65536u);
    EXPECT_THROW(synth::layout_file({"BIG", 0, 0, std::vector<uint8_t>(65536 * 256 + 1)}), std::invalid_argument);
}

}  // namespace
