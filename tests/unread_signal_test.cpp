// Tape signal that gives no block is named, through the built program: in
// the report, on the map, and in the remedy when nothing else came through.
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

// Seconds of carrier with no block in it (a loader's own format looks so to the measures), then a second of silence.
std::vector<int8_t> lone_tone(double seconds)
{
    DrawnSignal drawn(small_tape().signal);
    drawn.carrier(static_cast<int>(seconds * 1200));
    drawn.silence(small_tape().signal.sample_rate);
    return drawn.samples();
}

std::vector<uint8_t> unsigned_raw(const std::vector<int8_t>& samples)
{
    std::vector<uint8_t> raw;
    for (int8_t s : samples)
        raw.push_back(static_cast<uint8_t>(s + 128));
    return raw;
}

struct Row {
    const char* what;
    double tone_seconds;  // 0: none
    bool tape_after;      // the small tape follows
    int exit_code;
    std::vector<std::string> said;  // lines standard error holds
    size_t blocks;                  // in the image
};
CASSORA_PRINT_ROW_AS_WHAT(Row)

std::vector<Row> rows()
{
    return {
        // Signal before the tape's files: named, the files written, the tape not called whole.
        {"a tone before the tape",
         3,
         true,
         7,
         {"incomplete:\n", "  tape signal from 0:00.0 to 0:03.0 gave no block\n"},
         3},
        // Signal alone: named, with a remedy about its format, not its level.
        {"a tone alone",
         3,
         false,
         6,
         {"  tape signal from 0:00.0 to 0:03.0 gave no block\n",
          "It holds tape signal that gave no block (named above): a loader's own format or a protected tape"},
         0},
        // Under a second is a click of tone, not a stretch to name.
        {"a short tone", 0.6, true, 0, {"every file came through whole.\n"}, 3},
    };
}

class UnreadSignal : public testing::TestWithParam<Row> {};

TEST_P(UnreadSignal, IsNamed)
{
    const Row& row = GetParam();
    std::vector<int8_t> samples = lone_tone(row.tone_seconds);
    if (row.tape_after) {
        const std::vector<int8_t> tape = small_tape().signed_samples();
        samples.insert(samples.end(), tape.begin(), tape.end());
    }
    TempDir dir;
    const std::string recording = dir.write("t.raw", unsigned_raw(samples));
    const ProgramRun run = run_cassora({"-i", recording, "-o", dir.path("out.uef"), "-m", dir.path("map.svg")});
    EXPECT_EQ(run.exit_code, row.exit_code) << run.err;
    for (const std::string& line : row.said)
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\nin\n" << run.err;
    if (row.blocks > 0)
        EXPECT_EQ(image_blocks(dir.path("out.uef")).size(), row.blocks);
    else
        EXPECT_FALSE(file_exists(dir.path("out.uef")));
    const std::string svg = read_text(dir.path("map.svg"));
    const bool drawn = svg.find("tape signal from 0:00.0 to 0:03.0 gave no block") != std::string::npos;
    EXPECT_EQ(drawn, row.exit_code != 0) << svg.substr(0, 600);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadSignal, testing::ValuesIn(rows()), NamedByWhat());

}  // namespace
