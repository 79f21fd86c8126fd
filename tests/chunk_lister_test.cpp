// The chunk lister, run as users and scripts run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/small_tape.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

ProgramRun list(const std::vector<std::string>& args)
{
    return run_program(CASSORA_CHUNKS, args);
}

class ChunkLister : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ProgramRun run = run_cassora({"-i", dir.write("t.raw", small_tape_raw()), "-o", image});
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }

    TempDir dir;
    const std::string image = dir.path("t.uef");
};

TEST_F(ChunkLister, ListsAConvertedTapeInWords)
{
    const ProgramRun run = list({image});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, image +
                           ": UEF 0.5, gzip-compressed, 15 chunks\n"
                           "0000     13  origin Cassora 0.3a\n"
                           "0110      2  carrier tone 1500\n"
                           "0100      1  dummy byte dc\n"
                           "0110      2  carrier tone 1500\n"
                           "0100    284  block FAULT 00, 256 data bytes\n"
                           "0110      2  carrier tone 600\n"
                           "0100     72  block FAULT 01, 44 data bytes, last of its file\n"
                           "0110      2  carrier tone 2000\n"
                           "0112      2  gap 2000\n"
                           "0110      2  carrier tone 1500\n"
                           "0100      1  dummy byte dc\n"
                           "0110      2  carrier tone 1500\n"
                           "0100     30  block NEXT 00, 3 data bytes, last of its file\n"
                           "0110      2  carrier tone 1500\n"
                           "0112      2  gap 1500\n");
}

TEST_F(ChunkLister, ForScriptsEveryByteInHexadecimal)
{
    const ProgramRun run = list({"-x", image});
    EXPECT_EQ(run.exit_code, 0);
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "0000 13 436173736f726120302e336100");
    EXPECT_EQ(lines[1], "0110 2 dc05");
    EXPECT_EQ(lines[2], "0100 1 dc");
    const std::vector<synth::Block> blocks = small_tape();
    std::string hex;
    for (uint8_t b : blocks[2].bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(lines[12], "0100 " + std::to_string(blocks[2].bytes.size()) + " " + hex);
}

TEST_F(ChunkLister, SaysWhatIsWrongWithADamagedImage)
{
    const std::vector<uint8_t> whole = read_file(image);
    const std::string cut = dir.write("cut.uef", std::vector<uint8_t>(whole.begin(), whole.end() - 8));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    } cases[] = {
        {"a gzip stream without its end",
         {cut},
         2,
         "cassora-chunks: " + cut + ": the compressed stream is cut short: it ends after " +
             std::to_string(decompressed(image).size()) + " bytes of the image\n"},
        {"not an image", {dir.path("t.raw")}, 2, "cassora-chunks: " + dir.path("t.raw") + ": not a UEF image\n"},
        {"no such file", {dir.path("none.uef")}, 2, "cassora-chunks: " + dir.path("none.uef") + ": cannot be opened\n"},
        {"no file named", {}, 1, ""},
        {"two files", {image, image}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = list(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        if (c.exit_code == 1)
            EXPECT_EQ(run.err.rfind("usage: cassora-chunks", 0), 0u) << run.err;
        else
            EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
