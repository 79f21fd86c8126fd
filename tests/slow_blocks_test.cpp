// Blocks recorded at 300 baud, through the built program: read without a
// switch wherever they lie, and written with the encoding chunks that say
// so, beside 1200-baud blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"
#include "uef/uef_file.h"

namespace {

using Blocks = std::vector<synth::Block>;

const std::vector<uint8_t> kAt300 = {0x2C, 0x01};   // 300, low byte first
const std::vector<uint8_t> kAt1200 = {0xB0, 0x04};  // 1200

// FAST (one block), SLOW (two: 00 of 256 data bytes, 01 of 40), LATE (one).
Blocks three_files()
{
    return synth::layout_tape({{"FAST", 0x1900, 0x1900, stepped_data(100, 7)},
                               {"SLOW", 0x0E00, 0x0E00, stepped_data(296, 5)},
                               {"LATE", 0x3000, 0x3000, stepped_data(60, 3)}});
}

// The encoding chunks and tape blocks of the image, in order: what says how each block plays.
std::vector<UefChunk> blocks_and_rates(const std::string& image)
{
    std::vector<UefChunk> kept;
    for (const UefChunk& c : checked_image(image))
        if (c.id == kChunkBaudRate || (c.id == kChunkData && c.data.size() > 1))
            kept.push_back(c);
    return kept;
}

struct Row {
    const char* what;
    std::vector<int> bauds;            // of the tape's blocks, in order
    std::vector<std::string> measure;  // -l, or none: the default
    size_t damaged = SIZE_MAX;         // a block whose data is damaged in the recording
    int exit_code;
    // The image's encoding chunks (300 or 1200) and blocks (by index), in order.
    std::vector<int> image;
};
CASSORA_PRINT_ROW_AS_WHAT(Row)

constexpr int kRate300 = -300;  // in Row::image: an encoding chunk naming 300 baud
constexpr int kRate1200 = -1200;

std::vector<Row> rows()
{
    return {
        // Every block slow: one encoding chunk before the first.
        {"300 baud alone", {300, 300, 300, 300}, {}, SIZE_MAX, 0, {kRate300, 0, 1, 2, 3}},
        // The rate is named where it changes, both ways.
        {"1200 then 300 then 1200", {1200, 300, 300, 1200}, {}, SIZE_MAX, 0, {0, kRate300, 1, 2, kRate1200, 3}},
        // A slow file whose first block is damaged: the rest of the tape is written at its rates.
        {"a 300-baud block damaged", {1200, 300, 300, 1200}, {}, 1, 7, {0, kRate300, 2, kRate1200, 3}},
        // Each measure reads slow blocks alone.
        {"the peak measure alone", {1200, 300, 300, 1200}, {"-l", "p"}, SIZE_MAX, 0, {0, kRate300, 1, 2, kRate1200, 3}},
        {"the sign measure alone", {1200, 300, 300, 1200}, {"-l", "s"}, SIZE_MAX, 0, {0, kRate300, 1, 2, kRate1200, 3}},
    };
}

class SlowBlocks : public testing::TestWithParam<Row> {};

TEST_P(SlowBlocks, AreWrittenWithTheirRate)
{
    const Row& row = GetParam();
    Blocks tape = three_files();
    for (size_t i = 0; i < tape.size(); ++i)
        tape[i].baud = row.bauds[i];
    Blocks played = tape;
    if (row.damaged != SIZE_MAX)
        synth::corrupt_byte(played[row.damaged], played[row.damaged].bytes.size() - 20);
    TempDir dir;
    const std::string recording = dir.write("t.raw", TestTape{played, small_tape().signal}.raw());
    std::vector<std::string> args = {"-i", recording, "-o", dir.path("out.uef")};
    args.insert(args.end(), row.measure.begin(), row.measure.end());
    const ProgramRun run = run_cassora(args);
    ASSERT_EQ(run.exit_code, row.exit_code) << run.err;

    std::vector<UefChunk> want;
    for (int i : row.image) {
        if (i == kRate300)
            want.push_back({kChunkBaudRate, kAt300});
        else if (i == kRate1200)
            want.push_back({kChunkBaudRate, kAt1200});
        else
            want.push_back({kChunkData, tape[static_cast<size_t>(i)].bytes});
    }
    EXPECT_EQ(blocks_and_rates(dir.path("out.uef")), want) << run.out;
    if (row.damaged != SIZE_MAX) {
        EXPECT_NE(run.out.find("SLOW 00 Data?"), std::string::npos) << run.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SlowBlocks, testing::ValuesIn(rows()), NamedByWhat());

// Real tapes of 300-baud files, rendered by castool: every data chunk comes back as the tape holds it.
TEST(SlowBlocks, RealTapesRenderedByCastool)
{
    if (std::system("command -v castool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "castool (mame-tools) is not installed";
    const std::string tapes = std::string(CASSORA_SOURCE_DIR) + "/../shared/realtapes";
    for (const char* tape : {"tape13", "tape15"}) {
        SCOPED_TRACE(tape);
        const std::string uef = tapes + "/" + tape + ".uef";
        if (!file_exists(uef))
            GTEST_SKIP() << uef << " is not there";
        TempDir dir;
        const std::string wav = dir.path(std::string(tape) + ".wav");
        ASSERT_EQ(std::system(("castool convert bbc '" + uef + "' '" + wav + "' >/dev/null 2>&1").c_str()), 0);
        const ProgramRun run = run_cassora({"-i", wav, "-o", dir.path("out.uef")});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        std::vector<std::vector<uint8_t>> original;
        for (const UefChunk& c : image_chunks(uef))
            if (c.id == kChunkData && c.data.size() > 1)
                original.push_back(c.data);
        EXPECT_EQ(image_blocks(dir.path("out.uef")), original);
        const std::vector<UefChunk> rates = blocks_and_rates(dir.path("out.uef"));
        EXPECT_NE(std::find(rates.begin(), rates.end(), UefChunk{kChunkBaudRate, kAt300}), rates.end());
    }
}

}  // namespace
