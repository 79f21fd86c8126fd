#include "synth/block_faults.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/block_check.h"

namespace {

std::vector<synth::Block> three_blocks()
{
    std::vector<uint8_t> data(600);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i);
    return synth::layout_file({"FAULTY", 0x1900, 0x8023, data});
}

// Wherever the damage lands, exactly that byte changes and a CRC check fails.
TEST(BlockFaults, CorruptChangesOneByteAndBreaksACrc)
{
    // Name "FAULTY": n = 6, header CRC at 25-26, data 27..282, data CRC 283-284.
    struct Case {
        size_t offset;
        uint8_t mask;
        bool header_bad;
        bool data_bad;
    };
    const Case cases[] = {
        {1, 0xFF, true, false},    // first name character
        {8, 0x01, true, false},    // load address, one bit
        {20, 0x80, true, false},   // the flag byte
        {25, 0xFF, true, false},   // header CRC high byte
        {26, 0x10, true, false},   // header CRC low byte
        {27, 0xFF, false, true},   // first data byte
        {282, 0x04, false, true},  // last data byte
        {283, 0xFF, false, true},  // data CRC high byte
        {284, 0x01, false, true},  // data CRC low byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<synth::Block> blocks = three_blocks();
        const std::vector<uint8_t> before = blocks[0].bytes;
        synth::corrupt_byte(blocks[0], c.offset, c.mask);

        const std::vector<uint8_t>& after = blocks[0].bytes;
        ASSERT_EQ(after.size(), before.size());
        size_t changed = 0;
        for (size_t i = 0; i < after.size(); ++i)
            changed += after[i] != before[i];
        EXPECT_EQ(changed, 1u);
        EXPECT_EQ(after[c.offset], before[c.offset] ^ c.mask);

        const std::optional<synth_test::BlockFields> r = synth_test::read_block(after);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->header_crc_ok, !c.header_bad);
        EXPECT_EQ(r->data_crc_ok, !c.data_bad);
    }
}

TEST(BlockFaults, CorruptPastTheEndThrows)
{
    std::vector<synth::Block> blocks = three_blocks();
    EXPECT_THROW(synth::corrupt_byte(blocks[2], blocks[2].bytes.size()), std::out_of_range);
}

TEST(BlockFaults, DropRemovesOnlyThatBlock)
{
    std::vector<synth::Block> blocks = three_blocks();
    synth::drop_block(blocks, 1);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].number, 0);
    EXPECT_EQ(blocks[1].number, 2);
    EXPECT_THROW(synth::drop_block(blocks, 2), std::out_of_range);
}

TEST(BlockFaults, RepeatAppendsCopiesOfTheRange)
{
    struct Case {
        size_t from, to;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {0, 3, {0, 1, 2, 0, 1, 2}},  // the whole file again
        {1, 3, {0, 1, 2, 1, 2}},     // from the middle to the end
        {0, 1, {0, 1, 2, 0}},        // just the first block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ":" << c.to);
        const std::vector<synth::Block> original = three_blocks();
        std::vector<synth::Block> blocks = original;
        synth::repeat_blocks(blocks, c.from, c.to);
        std::vector<int> numbers;
        for (const synth::Block& b : blocks)
            numbers.push_back(b.number);
        EXPECT_EQ(numbers, c.numbers);
        for (size_t i = original.size(); i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].bytes, original[c.from + i - original.size()].bytes);
        }
    }
}

TEST(BlockFaults, RepeatRefusesEmptyOrOutsideRanges)
{
    std::vector<synth::Block> blocks = three_blocks();
    EXPECT_THROW(synth::repeat_blocks(blocks, 1, 1), std::out_of_range);  // empty
    EXPECT_THROW(synth::repeat_blocks(blocks, 2, 1), std::out_of_range);  // backwards
    EXPECT_THROW(synth::repeat_blocks(blocks, 0, 4), std::out_of_range);  // past the end
    EXPECT_EQ(blocks.size(), 3u);
}

}  // namespace
