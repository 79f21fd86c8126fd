// The POSIX console keyboard, driven through a pseudo-terminal: a probe
// program (key_probe) reads keys as a capture does while the test types into
// the terminal and watches its mode.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/capture_device.h"
#include "platform/console_keys.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/polling.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace {
using namespace std::chrono_literals;

bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool keys_unechoed(const termios& t)
{
    return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO);
}

const char* probe_path()
{
    const char* path = std::getenv("CASSORA_KEY_PROBE");
    return path ? path : "";
}

// The probe's output lines once there are at least count of them (or the time is up).
std::vector<std::string> wait_for_lines(const std::string& path, size_t count)
{
    std::vector<std::string> lines;
    wait_until([&] { return (lines = split_lines(read_text(path))).size() >= count; }, 10s, 5ms);
    return lines;
}

class ConsoleKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok()) << "no pseudo-terminal";
        ASSERT_NE(*probe_path(), '\0') << "CASSORA_KEY_PROBE is not set";
        before = pty.mode();
        ASSERT_TRUE(before.c_lflag & ICANON);
    }

    pid_t start_probe(bool background, const char* limit_ms = "20000")
    {
        std::remove(out_path.c_str());  // so that no line of an earlier run is taken for this one's
        ChildSetup setup;
        setup.args = {probe_path(), limit_ms};
        setup.stdout_path = out_path;
        setup.terminal = pty.name;
        setup.background = background;
        return start_child(setup);
    }

    PseudoTerminal pty;
    termios before{};
    TempDir dir;
    std::string out_path = dir.path("probe.out");
};

struct TypedKey {
    const char* what;
    std::string bytes;
    const char* line;  // what the probe reports
};

TEST_F(ConsoleKeysTest, KeysComeOneByOneAndEscapeSequencesAreSwallowed)
{
    const TypedKey keys[] = {
        {"a letter", "x", "key 120"},
        {"space", " ", "key 32"},
        {"up arrow", "\033[A", "key 0"},
        {"up arrow, application mode", "\033OA", "key 0"},
        {"F1", "\033OP", "key 0"},
        {"F5", "\033[15~", "key 0"},
        {"a lone Escape, which stops", "\033", "key 27"},
    };
    const pid_t pid = start_probe(false);
    ASSERT_EQ(wait_for_lines(out_path, 1), std::vector<std::string>{"started"});
    EXPECT_TRUE(keys_unechoed(pty.mode()));
    size_t expected_lines = 1;
    for (const TypedKey& k : keys) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(pty.type(k.bytes));
        const std::vector<std::string> lines = wait_for_lines(out_path, ++expected_lines);
        ASSERT_GE(lines.size(), expected_lines);
        EXPECT_EQ(lines[expected_lines - 1], k.line);
    }
    const ChildResult result = wait_child(pid, 10s);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(split_lines(read_text(out_path)).back(), "stop");
    EXPECT_TRUE(same_mode(pty.mode(), before)) << "the terminal's mode was not restored";
}

struct StopCase {
    const char* what;
    std::string bytes;  // typed, when not a signal
    int signal;
};

TEST_F(ConsoleKeysTest, EveryWayOfStoppingRestoresTheTerminal)
{
    const StopCase cases[] = {
        {"Escape", "\033", 0},
        {"q", "q", 0},
        {"Q", "Q", 0},
        // Ctrl+C in the terminal, or kill -INT: handled, so the program ends normally.
        {"SIGINT", "", SIGINT},
        {"SIGTERM", "", SIGTERM},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t pid = start_probe(false);
        ASSERT_EQ(wait_for_lines(out_path, 1), std::vector<std::string>{"started"});
        EXPECT_TRUE(keys_unechoed(pty.mode()));
        if (c.signal)
            kill(pid, c.signal);
        else
            ASSERT_TRUE(pty.type(c.bytes));
        const ChildResult result = wait_child(pid, 10s);
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(split_lines(read_text(out_path)).back(), "stop");
        EXPECT_TRUE(same_mode(pty.mode(), before)) << "the terminal's mode was not restored";
    }
}

TEST_F(ConsoleKeysTest, ABackgroundJobLeavesTheTerminalAlone)
{
    // Setting or reading the terminal from the background would get the job
    // stopped by the kernel; the harness reports that as exit code 125.
    const pid_t pid = start_probe(true, "400");
    ASSERT_EQ(wait_for_lines(out_path, 1), std::vector<std::string>{"started"});
    ASSERT_TRUE(pty.type("q"));
    EXPECT_TRUE(same_mode(pty.mode(), before));
    const ChildResult result = wait_child(pid, 10s);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(split_lines(read_text(out_path)), (std::vector<std::string>{"started", "end"}));
    EXPECT_TRUE(same_mode(pty.mode(), before));
}

TEST(ConsoleKeysDeathTest, WithoutATerminalThereIsNoKeyboard)
{
    // A process of its own session has no controlling terminal; nothing may block or fail.
    EXPECT_EXIT(
        {
            setsid();
            const ConsoleKeys& keys = console_platform();
            const bool absent = !keys.key_waiting() && keys.read_key() == -1 && !keys.key_waiting();
            _exit(absent ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
}  // namespace
