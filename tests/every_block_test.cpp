// Every block read whole reaches the image, once, in tape order, through the
// built program: a missing block keeps nothing else out, and a block played
// again takes its place as if it had never been missed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using Blocks = std::vector<synth::Block>;

// GAME 00 to 03 (0 to 3), INTRO 00 and 01 (4, 5), DATA 00 and 01 (6, 7).
Blocks three_files()
{
    return synth::layout_tape({{"GAME", 0x1900, 0x1900, stepped_data(900, 7)},
                               {"INTRO", 0x0E00, 0x0E00, stepped_data(400, 5)},
                               {"DATA", 0x3000, 0x3000, stepped_data(300, 3)}});
}

// The recording of the tape's blocks in the order played.
std::vector<uint8_t> played(const std::vector<size_t>& order)
{
    const Blocks tape = three_files();
    Blocks blocks;
    for (size_t i : order)
        blocks.push_back(tape[i]);
    return TestTape{blocks, small_tape().signal}.raw();
}

std::vector<std::vector<uint8_t>> blocks_at(const std::vector<size_t>& which)
{
    const Blocks tape = three_files();
    std::vector<std::vector<uint8_t>> bytes;
    for (size_t i : which)
        bytes.push_back(tape[i].bytes);
    return bytes;
}

struct Row {
    const char* what;
    std::vector<size_t> order;  // the tape's blocks as the recording holds them
    std::vector<size_t> image;  // the blocks the image holds, in order
    int exit_code;
    std::string report;  // a line the closing report holds; empty: the files came through whole
};
CASSORA_PRINT_ROW_AS_WHAT(Row)

std::vector<Row> rows()
{
    return {
        // GAME 02 never comes: INTRO and DATA are written all the same.
        {"a block missing in the middle of a file, two files after it",
         {0, 1, 3, 4, 5, 6, 7},
         {0, 1, 3, 4, 5, 6, 7},
         7,
         "  GAME: blocks 00 to 01 and 03 in the image, 02 missing, between "},
        {"block 00 missing",
         {1, 2, 3, 4, 5, 6, 7},
         {1, 2, 3, 4, 5, 6, 7},
         7,
         "  GAME: blocks 01 to 03 in the image, 00 missing"},
        {"the last block missing",
         {0, 1, 2, 4, 5, 6, 7},
         {0, 1, 2, 4, 5, 6, 7},
         7,
         "  GAME: blocks 00 to 02 in the image, 03 missing, between "},
        // Played again from GAME 01 after the end: GAME 02 takes its place, nothing is written twice.
        {"a missing block played again later",
         {0, 1, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 2, 3, 4, 5, 6, 7},
         0,
         ""},
        {"a block read again while its gap waits", {0, 1, 3, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 0, ""},
        // As a single pass has always done: a whole file played again is a second copy of it.
        {"a whole file played again", {0, 1, 2, 3, 4, 5, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 4, 5, 6, 7}, 0, ""},
    };
}

class EveryBlock : public testing::TestWithParam<Row> {};

TEST_P(EveryBlock, ReachesTheImageOnceInTapeOrder)
{
    const Row& row = GetParam();
    TempDir dir;
    const std::string recording = dir.write("t.raw", played(row.order));
    const ProgramRun run = run_cassora({"-i", recording, "-o", dir.path("out.uef")});
    EXPECT_EQ(run.exit_code, row.exit_code) << run.err;
    EXPECT_EQ(run.err.find("not written"), std::string::npos) << run.err;
    if (row.report.empty())
        EXPECT_NE(run.err.find("every file came through whole"), std::string::npos) << run.err;
    else
        EXPECT_NE(run.err.find(row.report), std::string::npos) << run.err;
    EXPECT_EQ(image_blocks(dir.path("out.uef")), blocks_at(row.image));
    // Where every block came through, byte for byte the image of the clean tape, tones and all.
    const std::vector<size_t> clean = {0, 1, 2, 3, 4, 5, 6, 7};
    if (row.image == clean) {
        const std::string clean_recording = dir.write("clean.raw", played(clean));
        ASSERT_EQ(run_cassora({"-i", clean_recording, "-o", dir.path("clean.uef")}).exit_code, 0);
        EXPECT_EQ(checked_image(dir.path("out.uef")), checked_image(dir.path("clean.uef")));
    }

    // The same recording twice, under two names, merges into what it gives alone.
    const std::string copy = dir.write("copy.raw", played(row.order));
    const ProgramRun merged = run_cassora({"-i", recording, "-i", copy, "-o", dir.path("merged.uef")});
    EXPECT_EQ(merged.exit_code, row.exit_code) << merged.err;
    EXPECT_EQ(checked_image(dir.path("merged.uef")), checked_image(dir.path("out.uef")));

    // Through standard output, the image is the same.
    const ProgramRun piped = run_cassora({"-i", recording, "-o", "-"});
    EXPECT_EQ(piped.exit_code, row.exit_code) << piped.err;
    EXPECT_EQ(std::vector<uint8_t>(piped.out.begin(), piped.out.end()), read_file(dir.path("out.uef")));
}

INSTANTIATE_TEST_SUITE_P(Table, EveryBlock, testing::ValuesIn(rows()), NamedByWhat());

}  // namespace
