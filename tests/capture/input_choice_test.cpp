// -d: the built program lists the sound inputs, captures from one named (the
// test ALSA device, named "tape", which is not the default device here, so
// only its name leads to it), and refuses a name that leads nowhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/capture/capture_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace {
using namespace std::chrono_literals;

class InputChoiceTest : public CaptureProgramTest {
protected:
    // Runs the program with words under the ALSA configuration config; waits for it.
    ChildResult run(const std::string& config, const std::vector<std::string>& words)
    {
        ChildSetup setup;
        setup.args = {cassora};
        setup.args.insert(setup.args.end(), words.begin(), words.end());
        setup.env = {{"ALSA_CONFIG_PATH", config}};
        setup.stdout_path = dir.path("out");
        setup.stderr_path = dir.path("err");
        return run_child(setup, 60s);
    }
};

struct ListCase {
    const char* what;
    std::vector<std::string> words;
};

TEST_F(InputChoiceTest, ListShowsTheInputsAndWritesNoImage)
{
    TestDevice d;
    d.description = "Cassora test tape";
    d.is_default = false;
    const std::string config = config_for(d);
    const std::string image = dir.path("live.uef");
    const ListCase cases[] = {
        {"alone, without -o", {"-d", "list"}},
        {"in capitals, attached", {"/DList"}},
        {"with an image named: still only the list", {"-o", image, "-d", "list"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult result = run(config, c.words);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(read_text(dir.path("out")), "tape  Cassora test tape\n");
        EXPECT_EQ(read_text(dir.path("err")), "");
        EXPECT_FALSE(file_exists(image));
    }
    // A machine without sound input says so, on standard error.
    ASSERT_TRUE(write_file(config, ""));
    const ChildResult result = run(config, {"-d", "list"});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(read_text(dir.path("out")), "");
    EXPECT_EQ(read_text(dir.path("err")), "No sound input found.\n");
}

struct NamedCase {
    const char* what;
    int tape_rate;
    TestDevice device;
    const char* start_line;
};

TEST_F(InputChoiceTest, CapturesFromTheInputNamed)
{
    TestDevice own;
    own.realtime = false;
    TestDevice wide;  // what many cards record: 16-bit stereo at 48 kHz, and nothing else
    wide.rates = "48000";
    wide.format = "S16_LE";
    wide.channels = 2;
    const NamedCase cases[] = {
        {"the capture's own format", 44100, own, "Listening to tape at 44100 Hz; Ctrl+C stops it.\n"},
        // ALSA converts format, channels and rate (in real time: its converter needs a clock).
        {"converted from 16-bit stereo at 48 kHz", 48000, wide,
         "Listening to tape at 44100 Hz (converted by ALSA); Ctrl+C stops it.\n"},
    };
    for (NamedCase c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(make_tape(c.tape_rate));
        c.device.after_end = TestDevice::AfterEnd::Stall;
        c.device.is_default = false;
        const ChildResult result = wait_child(start_capture(config_for(c.device), {"-d", "tape"}), 60s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 5);
        EXPECT_EQ(read_text(dir.path("live.err")),
                  c.start_line + std::string("ERROR : the sound card stopped delivering samples\n") +
                      whole_report(dir.path("live.uef")));
        EXPECT_EQ(read_text(dir.path("live.out")), reference_out);
        expect_whole_image();
    }
}

TEST_F(InputChoiceTest, AnInputThatIsNotThereIsNamedInTheError)
{
    TestDevice d;
    d.is_default = false;
    const std::string config = config_for(d);
    const ChildResult result = run(config, {"-o", dir.path("live.uef"), "-d", "tap"});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 3);
    EXPECT_EQ(read_text(dir.path("err")),
              "ERROR : cannot open the sound input tap (No such file or directory); "
              "-d list shows the inputs there are\n");
    EXPECT_EQ(read_text(dir.path("out")), "");
    EXPECT_FALSE(file_exists(dir.path("live.uef")));
}
}  // namespace
