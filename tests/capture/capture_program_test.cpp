// The built program capturing from the test ALSA device. Without a terminal:
// the refusals, a device that stalls or disappears, a stop by SIGTERM, a
// hissy tape read by the filtered measure in real time. Under
// tmux, in real time: a two-file tape played in, stopped with Escape, q or
// SIGINT, must give the image and the progress lines that the same tape
// converted from a file gives, and leave the terminal as it found it.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/capture/capture_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/image_shape.h"
#include "tests/support/images.h"
#include "tests/support/polling.h"
#include "tests/support/temp_dir.h"

namespace {
using namespace std::chrono_literals;

// The start line of a capture with no terminal, so no keyboard.
std::string listening(const std::string& input, int rate)
{
    return "Listening to " + input + " at " + std::to_string(rate) + " Hz; Ctrl+C stops it.\n";
}

struct RefusalCase {
    const char* what;
    int kind;  // 0: empty configuration, 1: null device, 2: test device
    const char* rates;
    bool behind_plug;
    const char* error;
};

TEST_F(CaptureProgramTest, RefusesWithoutAUsableDevice)
{
    const RefusalCase cases[] = {
        {"no sound card", 0, "", false,
         "ERROR : No ALSA capture device found (arecord -l lists the cards ALSA sees)\n"},
        {"only ALSA's null device", 1, "", false,
         "ERROR : No ALSA capture device found (arecord -l lists the cards ALSA sees)\n"},
        {"a device without the rates", 2, "48000", false, "ERROR : No suitable devices found (1)\n"},
        {"the same behind the plug converter", 2, "48000", true, "ERROR : No suitable devices found (1)\n"},
    };
    ASSERT_TRUE(write_file(dir.path("tape.raw"), std::vector<uint8_t>{0x80}));
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string config = dir.path("alsa.conf");
        if (c.kind == 0) {
            ASSERT_TRUE(write_file(config, ""));
        } else if (c.kind == 1) {
            ASSERT_TRUE(write_file(config, null_device_config()));
        } else {
            TestDevice d;
            d.rates = c.rates;
            d.behind_plug = c.behind_plug;
            config = config_for(d);
        }
        const ChildResult result = wait_child(start_capture(config), 30s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 3);
        EXPECT_EQ(read_text(dir.path("live.err")), c.error);
        EXPECT_FALSE(file_exists(dir.path("live.uef"))) << "no image without a capture";
    }
}

struct DeadDeviceCase {
    const char* what;
    TestDevice::AfterEnd after_end;
    const char* error;
};

TEST_F(CaptureProgramTest, ADeviceThatGoesQuietEndsTheCaptureWithAWholeImage)
{
    // The tape is recorded at 22050 Hz and the device offers only that: every
    // block decodes only if the capture really runs at 22050 Hz. (Square
    // waves: the converter does not yet read this synthesiser's sine waves at
    // 22050 Hz, from a file either.)
    ASSERT_NO_FATAL_FAILURE(make_tape(22050, true));
    const DeadDeviceCase cases[] = {
        {"stalls", TestDevice::AfterEnd::Stall, "ERROR : the sound card stopped delivering samples\n"},
        {"disappears", TestDevice::AfterEnd::Disconnect, "ERROR : sound card capture failed: No such device\n"},
    };
    for (const DeadDeviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestDevice d;
        d.rates = "22050";
        d.realtime = false;
        d.after_end = c.after_end;
        const ChildResult result = wait_child(start_capture(config_for(d)), 60s);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 5);
        EXPECT_EQ(read_text(dir.path("live.err")),
                  listening("default", 22050) + c.error + whole_report(dir.path("live.uef")));
        EXPECT_EQ(read_text(dir.path("live.out")), reference_out);
        expect_whole_image();
    }
}

TEST_F(CaptureProgramTest, SigtermEndsACaptureNormally)
{
    ASSERT_NO_FATAL_FAILURE(make_tape(44100));
    TestDevice d;
    d.realtime = false;  // then silence, as fast as it is read
    const pid_t pid = start_capture(config_for(d));
    ASSERT_TRUE(wait_for_found(dir.path("live.out"), tape.blocks.size(), 60s));
    kill(pid, SIGTERM);
    const ChildResult result = wait_child(pid, 30s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(read_text(dir.path("live.err")), listening("default", 44100) + whole_report(dir.path("live.uef")));
    EXPECT_EQ(read_text(dir.path("live.out")), reference_out);
    expect_whole_image();
}

TEST_F(CaptureProgramTest, FilteredMeasureKeepsUpWithAHissyTapeInRealTime)
{
    // Hiss that the default measure reads no block through, delivered at the
    // pace of the clock: the filtered measure must read it all as it comes,
    // and stop at once when asked.
    options = {"-l", "f"};
    ASSERT_NO_FATAL_FAILURE(make_tape(44100, false, 0.15));
    const pid_t pid = start_capture(config_for(TestDevice{}));  // real time, silence after the tape
    ASSERT_TRUE(wait_for_found(dir.path("live.out"), tape.blocks.size(), 30s)) << read_text(dir.path("live.out"));
    kill(pid, SIGTERM);
    const ChildResult result = wait_child(pid, 10s);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(read_text(dir.path("live.err")), listening("default", 44100) + whole_report(dir.path("live.uef")));
    EXPECT_EQ(read_text(dir.path("live.out")), reference_out);
    expect_whole_image();
}

enum class StopBy { Escape, LetterQ, Sigint };

class LiveCaptureTest : public CaptureProgramTest {
protected:
    // Plays the tape in real time into the program running in a tmux pane, stops it, and checks everything.
    void capture_and_stop(StopBy stop)
    {
        const std::string tmux_program = env_or_empty("CASSORA_TMUX");
        ASSERT_FALSE(tmux_program.empty()) << "CASSORA_TMUX is not set";
        ASSERT_NO_FATAL_FAILURE(make_tape(44100));
        const std::string config = config_for(TestDevice{});  // real time, silence after the tape
        const std::string script = "cd '" + dir.root() + "' || exit 1\n" +
                                   "stty -g > stty.before\n"
                                   "ALSA_CONFIG_PATH='" +
                                   config + "' sh -c 'echo $$ > pid; exec \"$0\" -o live.uef' '" + cassora +
                                   "' > live.out 2> live.err\n"
                                   "echo $? > rc.tmp\n"
                                   "stty -g > stty.after\n"
                                   "mv rc.tmp rc\n";
        ASSERT_TRUE(write_file(dir.path("run.sh"), script));

        Tmux tmux(tmux_program);
        tmux.run("new-session -d -s live -x 200 -y 50 'sh " + dir.path("run.sh") + "'");
        const std::string pane_tty = split_lines(tmux.run("display-message -p -t live '#{pane_tty}'")).at(0);

        ASSERT_TRUE(wait_for_found(dir.path("live.out"), 1, 30s)) << "no block came in";
        const std::string pid_text = read_text(dir.path("pid"));
        const pid_t pid = pid_text.empty() ? 0 : std::stoi(pid_text);
        ASSERT_GT(pid, 0);
        // While it runs, keys are read one by one and not echoed.
        termios during{};
        const int tty = open(pane_tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(tty, 0) << pane_tty;
        tcgetattr(tty, &during);
        close(tty);
        EXPECT_FALSE(during.c_lflag & ICANON);
        EXPECT_FALSE(during.c_lflag & ECHO);
        // Neither a letter nor an arrow key stops it.
        tmux.run("send-keys -t live x Up");

        ASSERT_TRUE(wait_for_found(dir.path("live.out"), tape.blocks.size(), 30s)) << read_text(dir.path("live.out"));
        const std::string pane = tmux.run("capture-pane -p -t live");
        EXPECT_EQ(pane.find('x'), std::string::npos) << "a key was echoed:\n" << pane;
        EXPECT_EQ(pane.find("[A"), std::string::npos) << "a key was echoed:\n" << pane;

        switch (stop) {
        case StopBy::Escape:
            tmux.run("send-keys -t live Escape");
            break;
        case StopBy::LetterQ:
            tmux.run("send-keys -t live q");
            break;
        case StopBy::Sigint:
            kill(pid, SIGINT);
            break;
        }
        ASSERT_TRUE(wait_until([&] { return file_exists(dir.path("rc")); }, 20s, 20ms)) << "the capture did not stop";

        EXPECT_EQ(read_text(dir.path("rc")), "0\n");
        // Standard error is a file, so no status line; the terminal gives the keys.
        EXPECT_EQ(read_text(dir.path("live.err")),
                  "Listening to default at 44100 Hz; press Escape or Q to stop.\n" + whole_report("live.uef"));
        const std::string before = read_text(dir.path("stty.before"));
        EXPECT_FALSE(before.empty());
        EXPECT_EQ(read_text(dir.path("stty.after")), before) << "the terminal was not restored";
        EXPECT_EQ(read_text(dir.path("live.out")), reference_out);
        expect_whole_image();
    }
};

TEST_F(LiveCaptureTest, StopsWithEscape)
{
    capture_and_stop(StopBy::Escape);
}

TEST_F(LiveCaptureTest, StopsWithQ)
{
    capture_and_stop(StopBy::LetterQ);
}

TEST_F(LiveCaptureTest, StopsWithSigint)
{
    capture_and_stop(StopBy::Sigint);
}
}  // namespace
