#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kOriginChunk = std::string("\x00\x00\x0d\x00\x00\x00", 6) + std::string("Cassora 0.3a\0", 13);
const std::string kUefHeader = std::string("UEF File!\0\x05\x00", 12);

struct Case {
    const char* what;
    std::vector<std::string> args;  // $IN: an existing raw file, $DIR: the test folder
    int exit_code;
    std::string err;  // standard error, exactly
    bool help;        // the help on standard output
    bool image;       // an image at $DIR/out.uef
};

const Case kCases[] = {
    {"a raw file converts", {"-i", "$IN", "-o", "$DIR/out.uef"}, 0, "", false, true},
    {"help", {"-h"}, 1, "", true, false},
    {"invalid option", {"-o", "$DIR/out.uef", "-q"}, 2, "", true, false},
    {"missing raw file: its message ends in a line of its own",
     {"-i", "$DIR/none.raw", "-o", "$DIR/out.uef"},
     3,
     "ERROR : could not open named file\n\n",
     false,
     false},
    {"voc name", {"-i", "$IN.voc", "-o", "$DIR/out.uef"}, 3, "ERROR : voc files not supported yet!\n", false, false},
    {"missing wav file: no message set",
     {"-i", "$DIR/none.wav", "-o", "$DIR/out.uef"},
     3,
     "Undetermined error\n",
     false,
     false},
    {"output folder missing",
     {"-i", "$IN", "-o", "$DIR/no/out.uef"},
     4,
     "ERROR : could not create output file\n",
     false,
     false},
    {"output is a folder", {"-i", "$IN", "-o", "$DIR"}, 4, "ERROR : could not create output file\n", false, false},
    {"full disk",
     {"-i", "$IN", "-o", "/dev/full"},
     4,
     "ERROR : could not write output file (disk full or write error)\n",
     false,
     false},
};

CASSORA_PRINT_ROW_AS_WHAT(Case)

class Program : public ::testing::TestWithParam<Case> {};

TEST_P(Program, ExitCodeMessagesAndImage)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    if (c.args.back() == "/dev/full" && !file_exists("/dev/full"))
        GTEST_SKIP() << "no full device on this system";
    TempDir dir;
    const std::string in = dir.write("in.raw", std::vector<uint8_t>(5000, 0x80));
    dir.write("in.raw.voc", "");
    std::vector<std::string> args;
    for (std::string a : c.args) {
        for (auto [key, value] : {std::pair<std::string, std::string>{"$IN", in}, {"$DIR", dir.root()}})
            if (auto at = a.find(key); at != std::string::npos)
                a.replace(at, key.size(), value);
        args.push_back(a);
    }
    const ProgramRun run = run_cassora(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    if (c.help) {
        EXPECT_NE(run.out.find("\tif no input name is supplied, the soundcard is used\n"), std::string::npos);
    } else {
        EXPECT_EQ(run.out.find("INVALID"), std::string::npos);
    }
    const std::string image = dir.path("out.uef");
    ASSERT_EQ(file_exists(image), c.image);
    if (c.image) {
        const std::vector<uint8_t> bytes = decompressed(image);
        const std::string text(bytes.begin(), bytes.end());
        // Header, origin chunk first, then the two closing chunks of an empty tape.
        EXPECT_EQ(text.substr(0, 12 + kOriginChunk.size()), kUefHeader + kOriginChunk);
        EXPECT_EQ(image_chunks(image).size(), 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Program, ::testing::ValuesIn(kCases), NamedByWhat());

}  // namespace
