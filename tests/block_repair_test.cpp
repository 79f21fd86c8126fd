// Repairs of a place from its damaged readings, on readings written out byte
// by byte: which readings the vote hears, and which candidates it tries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "decoder/decoded_block.h"
#include "decoder/frames.h"
#include "tape/tape_places.h"
#include "tests/support/block_bytes.h"
#include "tests/support/case_names.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kRate = 44100;
constexpr double kSyncSeconds = 2.0;  // where the block's sync byte lies
constexpr int kPeak = 0, kSign = 1, kFiltered = 2;
constexpr size_t kData = 1 + 5 + 1 + 20;  // FILE0's data: sync byte, name, zero, header and its CRC

Bytes truth()
{
    Bytes data(64);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 37 + 5);
    return make_block("FILE0", 4, data);
}

Bytes flipped(Bytes b, size_t at, int bit)
{
    b.at(at) ^= static_cast<uint8_t>(1u << bit);
    return b;
}

Bytes with(Bytes b, size_t at, uint8_t value)
{
    b.at(at) = value;
    return b;
}

Bytes dropped(Bytes b, size_t at)
{
    b.erase(b.begin() + static_cast<long>(at));
    return b;
}

// A measure's reading whose sync byte lies cells after the block's, its first
// failed frame at first_error.
TapeBlock reading(Bytes bytes, int measure, double cells = 0, size_t first_error = DecodedBlock::kNoError)
{
    DecodedBlock b;
    b.start_sample = std::lround((kSyncSeconds + cells * kBitCellSeconds) * kRate);
    b.end_sample = b.start_sample + std::lround(static_cast<double>(bytes.size()) * 10 * kBitCellSeconds * kRate);
    b.bytes = std::move(bytes);
    b.rate = kRate;
    b.decoder = measure;
    b.first_error = first_error;
    b.frame_error = first_error != DecodedBlock::kNoError;
    return judge_block(std::move(b));
}

// The filtered measure's reading, fairly sure of every bit but the one at
// (unsure, bit), which it gives sure, and less sure of four it read right.
TapeBlock filtered_reading(Bytes bytes, size_t unsure, int bit, uint8_t sure = 7)
{
    TapeBlock r = reading(std::move(bytes), kFiltered, 0.5);
    r.reading.bit_certainty.assign(8 * r.length(), 200);
    r.reading.bit_certainty.at(8 * kData + 3) = 60;
    r.reading.bit_certainty.at(8 * (kData + 9) + 6) = 70;
    r.reading.bit_certainty.at(8 * (kData + 20) + 1) = 80;
    r.reading.bit_certainty.at(8 * (kData + 33) + 4) = 90;
    r.reading.bit_certainty.at(8 * unsure + static_cast<size_t>(bit)) = sure;
    return r;
}

struct Place {
    const char* what;
    std::vector<TapeBlock> readings;
    bool repaired;
};
CASSORA_PRINT_ROW_AS_WHAT(Place)

std::vector<Place> places()
{
    const Bytes t = truth();
    const Bytes fragment = {0x2A, 0x7B, 0xEA, 0x63};  // a sync byte caught again inside the data, and what followed
    const Bytes i_for_I = flipped(t, 2, 5);           // "FiLE0"
    return {
        // The vote is in doubt at the name's third letter, where the sign
        // measure is wrong; both misread the second, the bit the filtered
        // measure was least sure of. MP3 at 32 kbit/s destroys bits so.
        {"both wrong in the least sure bit, one wrong where they differ",
         {reading(with(i_for_I, 3, 'M'), kSign), filtered_reading(i_for_I, 2, 5)},
         true},
        // Two measures caught a sync byte again inside the block and read
        // the same bytes after it: lined up with the block's, they would
        // out-vote its name.
        {"two readings caught inside the block",
         {reading(fragment, kPeak, 300), reading(fragment, kSign, 300.2), reading(with(t, kData + 12, 0x00), kSign),
          reading(with(t, kData + 30, 0xFF), kFiltered, 0.5)},
         true},
        // Two measures lost the same byte where a frame failed: every byte
        // after it is a place early, and together they out-vote the one
        // reading that holds them where they belong.
        {"two readings a byte short after a failed frame",
         {reading(dropped(t, kData + 20), kPeak, 0, kData + 20), reading(dropped(t, kData + 20), kSign, 0, kData + 20),
          filtered_reading(flipped(t, kData + 40, 1), kData + 40, 1)},
         true},
        // Two readings share a mistake in the name; the third's header CRC
        // passes, and its data has one bit wrong, its least sure.
        {"two readings share a mistake that a header CRC rules out",
         {reading(flipped(t, 2, 4), kPeak, 0, 40), reading(with(flipped(t, 2, 4), kData + 40, 0x00), kSign),
          filtered_reading(flipped(t, kData + 40, 2), kData + 40, 2)},
         true},
        // Two readings share a mistake in the data, which the filtered
        // measure was sure of; the third's data CRC passes, its header's not.
        {"two readings share a mistake that a data CRC rules out",
         {reading(with(t, kData + 7, 0x00), kPeak), reading(with(t, 3, 'M'), kSign),
          filtered_reading(with(t, kData + 7, 0x00), kData + 50, 0)},
         true},
        // The bit both read wrong is the fifth least sure: the sixth
        // candidate. A header looked at for its CRC takes that place.
        {"the fifth least sure bit, the vote sure of the header",
         {reading(flipped(t, kData + 40, 1), kSign), filtered_reading(flipped(t, kData + 40, 1), kData + 40, 1, 100)},
         true},
        {"the fifth least sure bit, a header looked at",
         {reading(with(flipped(t, kData + 40, 1), 3, 'M'), kSign),
          filtered_reading(flipped(t, kData + 40, 1), kData + 40, 1, 100)},
         false},
        // The bit read wrong is not among the least sure.
        {"the least sure bits are right",
         {reading(with(flipped(t, kData + 40, 1), 3, 'M'), kSign),
          filtered_reading(flipped(t, kData + 40, 1), kData + 50, 0)},
         false},
    };
}

class RepairPlace : public ::testing::TestWithParam<Place> {};

TEST_P(RepairPlace, HearsTheReadingsOfTheBlockAndTriesTheLeastSureBits)
{
    TapePlace place;
    place.readings = GetParam().readings;
    place.chosen = place.readings.size() - 1;
    ASSERT_TRUE(place.block().bad);
    EXPECT_EQ(repair_place(place), GetParam().repaired);
    if (GetParam().repaired) {
        EXPECT_EQ(place.block().reading.bytes, truth());
        EXPECT_GT(place.block().repaired_from, 0u);  // named in the report as repaired
    } else {
        EXPECT_TRUE(place.block().bad);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RepairPlace, ::testing::ValuesIn(places()), NamedByWhat());

}  // namespace
