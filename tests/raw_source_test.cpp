/*
 * Tests the raw-sample and VOC sources and the byte conversion they rely on. Each raw test writes
 * a file into a TempDir, opens a RawFileSource on it and pulls samples with next_sample until
 * at_end, then closes it. The tests check where the stream ends, how unsigned bytes become signed,
 * how a stop request stops reading, and how a failed open reports its error. The VOC source is
 * checked to refuse every name.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/stop_signal.h"
#include "sources/raw_file_source.h"
#include "sources/voc_file_source.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads every sample until at_end, checking that at_end turns true right
// after the last one and not before.
std::vector<int8_t> read_all(SoundSource& source, size_t expected)
{
    std::vector<int8_t> got;
    // The bound lets one sample past expected through. A source that overruns shows up as a longer
    // vector, and a source that never ends still stops.
    while (!source.at_end() && got.size() <= expected)
        got.push_back(source.next_sample());
    return got;
}

struct SizeCase {
    const char* what;
    size_t bytes;
};

// The sizes straddle the 65536-byte block, so the end is checked at, just past and at twice a
// block boundary.
const SizeCase kSizes[] = {
    {"empty file: at its end at once", 0},
    {"one byte", 1},
    {"100 bytes", 100},
    {"exactly one block", 65536},
    {"one block and one byte", 65537},
    {"two blocks exactly", 131072},
};

CASSORA_PRINT_ROW_AS_WHAT(SizeCase)

class RawSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RawSizes, HandsOutEveryByteOnceThenEnds)
{
    SCOPED_TRACE(GetParam().what);
    TempDir dir;
    std::vector<uint8_t> bytes(GetParam().bytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    // Signed, so the bytes come through unchanged and can be compared by a plain cast at the end.
    RawFileSource source(22050, true);
    ASSERT_TRUE(source.open(dir.write("t.raw", bytes).c_str()));

    std::vector<int8_t> got;
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_FALSE(source.at_end()) << "ended early, before sample " << i;
        got.push_back(source.next_sample());
    }
    EXPECT_TRUE(source.at_end()) << "not at its end right after the last sample";
    EXPECT_EQ(std::vector<int8_t>(bytes.begin(), bytes.end()), got);
    // Reading past the end keeps returning -1 and leaves at_end true.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(source.next_sample(), -1);
        EXPECT_TRUE(source.at_end());
    }
    source.close();
}

INSTANTIATE_TEST_SUITE_P(Table, RawSizes, ::testing::ValuesIn(kSizes), NamedByWhat());

TEST(RawSource, ConvertsUnsignedAndPassesSigned)
{
    TempDir dir;
    const std::string path = dir.write("t.raw", std::vector<uint8_t>{0x00, 0x7F, 0x80, 0xFF});
    struct {
        bool is_signed;
        std::vector<int8_t> expected;
    } cases[] = {
        {false, {-128, -1, 0, 127}},  // unsigned: centre 128
        {true, {0, 127, -128, -1}},   // signed: as stored
    };
    for (const auto& c : cases) {
        RawFileSource source(22050, c.is_signed);
        ASSERT_TRUE(source.open(path.c_str()));
        EXPECT_EQ(read_all(source, 4), c.expected) << "signed " << c.is_signed;
        source.close();
    }
}

// After a stop request nothing more is read, so a pipe that has nothing more
// to give cannot hold the stop up: not even the block that opening reads.
TEST(RawSource, AfterAStopNothingMoreIsRead)
{
    TempDir dir;
    RawFileSource source(22050, false);
    // The stop is requested before open, and ftell staying at 0 shows that opening read nothing.
    request_stop();
    ASSERT_TRUE(source.open(dir.write("t.raw", std::vector<uint8_t>(100, 0x80)).c_str()));
    EXPECT_EQ(std::ftell(source.file), 0);
    EXPECT_TRUE(source.at_end());
    EXPECT_EQ(source.next_sample(), -1);
    source.close();
    // The stop request persists until it is reset, and later tests would stop without this.
    stop_signal_reset();
}

TEST(RawSource, RateIsWhatWasSet)
{
    RawFileSource source(31337, false);
    EXPECT_EQ(source.get_sample_rate(), 31337);
}

TEST(RawSource, MissingFileFailsWithItsMessage)
{
    TempDir dir;
    RawFileSource source(22050, false);
    EXPECT_FALSE(source.open(dir.path("missing.raw").c_str()));
    EXPECT_EQ(source.failure().message, "could not open named file");
    EXPECT_EQ(source.failure().error_number, ENOENT);
    // A failed open leaves both the file and the samples pointers null.
    EXPECT_EQ(source.file, nullptr);
    EXPECT_EQ(source.samples, nullptr);
}

TEST(VocSource, RefusesEveryName)
{
    TempDir dir;
    // A file that exists and one that does not get the same refusal, so the refusal does not
    // depend on the file's content or presence.
    for (const std::string& name : {dir.write("x.voc", "Creative"), dir.path("missing.voc")}) {
        VocFileSource source;
        EXPECT_FALSE(source.open(name.c_str()));
        EXPECT_EQ(source.failure().message, "voc files not supported yet!");
    }
}

TEST(UnsignedToSigned, CountZeroChangesNothing)
{
    uint8_t buffer[] = {0x00, 0x80, 0xFF};
    EXPECT_EQ(unsigned_to_signed(buffer, 0), buffer);
    EXPECT_EQ(buffer[0], 0x00);
    // Converting flips 0x00 to 0x80 and 0x80 to 0x00, which is the same as subtracting 128.
    unsigned_to_signed(buffer, 2);
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_EQ(buffer[1], 0x00);
    EXPECT_EQ(buffer[2], 0xFF);  // past the count
}

}  // namespace
