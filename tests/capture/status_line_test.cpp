// What a person watching a capture sees. On a pseudo-terminal (standard
// error, and the controlling terminal), with standard output in a file: the
// start line, then a status line drawn over in place, with the time, the
// level, what is heard and the warnings; the file holds exactly the progress
// lines. Under tmux, in real time, with both streams on the screen: the
// progress lines stand whole above the status line, which is gone at the end.
#include <sys/types.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/capture/capture_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/polling.h"
#include "tests/support/pseudo_terminal.h"

namespace {
using namespace std::chrono_literals;

constexpr char kStartLine[] = "Listening to default at 44100 Hz; press Escape or Q to stop.";

std::string trimmed(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// True when text is a status line, "0:05 [#########.]   -3 dBFS  carrier tone";
// what is heard (and any warning after it) goes to heard.
bool is_status(const std::string& text, std::string* heard = nullptr)
{
    size_t at = 0;
    while (at < text.size() && is_digit(text[at]))
        ++at;
    if (at == 0 || text.compare(at, 1, ":") != 0 || text.size() < at + 4 || !is_digit(text[at + 1]) ||
        !is_digit(text[at + 2]) || text.compare(at + 3, 2, " [") != 0)
        return false;
    at += 5;
    const size_t bar_end = at + 10;
    if (text.size() < bar_end + 2 || text.compare(bar_end, 2, "] ") != 0)
        return false;
    for (; at < bar_end; ++at)
        if (text[at] != '#' && text[at] != '.')
            return false;
    const size_t unit = text.find(" dBFS  ", bar_end);
    if (unit == std::string::npos)
        return false;
    std::string peak = text.substr(bar_end + 2, unit - bar_end - 2);
    peak.erase(0, peak.find_first_not_of(' '));
    const bool number = peak == "-inf" || (!peak.empty() && (peak == "0" || (peak[0] == '-' && peak.size() > 1)) &&
                                           std::all_of(peak.begin() + (peak[0] == '-'), peak.end(), is_digit));
    if (number && heard)
        *heard = text.substr(unit + 7);
    return number;
}

// What each status line drawn said after its level: split at every carriage return and line end.
std::vector<std::string> status_texts(const std::string& screen)
{
    std::vector<std::string> texts;
    size_t from = 0;
    while (from < screen.size()) {
        const size_t end = std::min(screen.find_first_of("\r\n", from), screen.size());
        std::string heard;
        if (is_status(trimmed(screen.substr(from, end - from)), &heard))
            texts.push_back(heard);
        from = end + 1;
    }
    return texts;
}

bool any_begins(const std::vector<std::string>& texts, const std::string& start)
{
    for (const std::string& t : texts)
        if (t.rfind(start, 0) == 0)
            return true;
    return false;
}

bool any_ends(const std::vector<std::string>& texts, const std::string& end)
{
    for (const std::string& t : texts)
        if (t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0)
            return true;
    return false;
}

class StatusLineTest : public CaptureProgramTest {
protected:
    // Plays the tape as fast as it is read, then stalls, into a capture on
    // the pseudo-terminal; returns what the terminal was sent.
    std::string capture_on_terminal()
    {
        TestDevice d;
        d.realtime = false;
        d.after_end = TestDevice::AfterEnd::Stall;
        ChildSetup setup;
        setup.args = {cassora, "-o", dir.path("live.uef")};
        setup.env = {{"ALSA_CONFIG_PATH", config_for(d)}};
        setup.terminal = pty.name;
        setup.stderr_path = pty.name;
        setup.stdout_path = dir.path("live.out");
        std::string screen;
        result = wait_child(start_child(setup), 60s, [&] { screen += pty.drain(); });
        return screen + pty.drain();
    }

    PseudoTerminal pty;
    ChildResult result;
};

TEST_F(StatusLineTest, ShowsTimeLevelAndWhatIsHeardWhileTheFileGetsOnlyProgressLines)
{
    ASSERT_TRUE(pty.ok());
    ASSERT_NO_FATAL_FAILURE(make_tape(44100));
    const std::string screen = capture_on_terminal();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 5);
    EXPECT_EQ(read_text(dir.path("live.out")), reference_out) << "standard output must hold the progress lines alone";
    expect_whole_image();

    EXPECT_EQ(screen.rfind(std::string(kStartLine) + "\r\n", 0), 0u) << screen;
    const std::vector<std::string> heard = status_texts(screen);
    ASSERT_FALSE(heard.empty()) << screen;
    EXPECT_TRUE(any_begins(heard, "carrier tone")) << screen;
    EXPECT_TRUE(any_begins(heard, "reading ALPHA 00")) << screen;
    // The time is that of the recording: the tape lasts some 5.6 s.
    EXPECT_NE(screen.find("\r0:05 ["), std::string::npos) << screen;
    // At the end the status line is blanked out, and the error and the
    // report follow on lines of their own.
    const size_t error_at = screen.find("ERROR");
    ASSERT_NE(error_at, std::string::npos) << screen;
    std::string report = whole_report(dir.path("live.uef"));
    report.insert(report.size() - 1, "\r");
    EXPECT_EQ(screen.substr(error_at), "ERROR : the sound card stopped delivering samples\r\n" + report);
    const size_t row_start = screen.rfind('\n', error_at) + 1;
    const std::string row = screen.substr(row_start, error_at - row_start);  // drawn on the error's row before it
    const size_t blank_at = row.rfind('\r', row.size() - 2) + 1;
    const size_t drawn_at = row.rfind('\r', blank_at - 2) + 1;
    const std::string blank = row.substr(blank_at, row.size() - 1 - blank_at);
    const std::string last_drawn = trimmed(row.substr(drawn_at, blank_at - 1 - drawn_at));
    EXPECT_TRUE(is_status(last_drawn)) << row;
    EXPECT_EQ(blank, std::string(blank.size(), ' ')) << row;
    EXPECT_GE(blank.size(), last_drawn.size()) << row;
    EXPECT_EQ(row.back(), '\r') << row;
}

struct LevelCase {
    const char* what;
    bool square_waves;
    std::optional<double> amplitude;
    const char* warning;  // shown at some point; null: none ever
};

TEST_F(StatusLineTest, WarnsOfAnInputThatClipsOrStaysTooQuiet)
{
    ASSERT_TRUE(pty.ok());
    const LevelCase cases[] = {
        {"clipped: square waves at full scale", true, 1.0, "clipping: lower the volume"},
        // Clean enough to decode here, but a worn tape at this level would not be.
        {"near silent: a peak of 3% of full scale", false, 0.03, "too quiet: raise the volume"},
        {"well set", false, std::nullopt, nullptr},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(make_tape(44100, c.square_waves, 0, c.amplitude));
        const std::string screen = capture_on_terminal();
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 5);
        const std::vector<std::string> heard = status_texts(screen);
        ASSERT_FALSE(heard.empty()) << screen;
        if (c.warning) {
            EXPECT_TRUE(any_ends(heard, std::string("  ") + c.warning)) << screen;
        } else {
            EXPECT_FALSE(any_ends(heard, "the volume")) << screen;
        }
    }
}

// The text with tabs expanded to stops every 8 columns, as a terminal shows it.
std::string expand_tabs(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\t')
            out.append(8 - out.size() % 8, ' ');
        else
            out += c;
    }
    return out;
}

// The screen's rows, trailing blanks and empty rows at the bottom dropped.
std::vector<std::string> rows_of(const std::string& pane)
{
    std::vector<std::string> rows;
    for (const std::string& line : split_lines(pane))
        rows.push_back(trimmed(line));
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

TEST_F(StatusLineTest, UnderTmuxTheProgressLinesStandWholeAboveTheStatusLine)
{
    const std::string tmux_program = env_or_empty("CASSORA_TMUX");
    ASSERT_FALSE(tmux_program.empty()) << "CASSORA_TMUX is not set";
    ASSERT_NO_FATAL_FAILURE(make_tape(44100));
    const std::string config = config_for(TestDevice{});  // real time, silence after the tape
    // As a user runs it: both streams on the screen.
    const std::string script = "cd '" + dir.root() + "' || exit 1\nALSA_CONFIG_PATH='" + config + "' '" + cassora +
                               "' -o live.uef\necho $? > rc.tmp\nmv rc.tmp rc\n";
    ASSERT_TRUE(write_file(dir.path("run.sh"), script));
    Tmux tmux(tmux_program);
    tmux.run("new-session -d -s live -x 120 -y 40 'sh " + dir.path("run.sh") + "; sleep 600'");

    std::vector<std::string> expected{kStartLine};
    for (const std::string& line : split_lines(reference_out))
        expected.push_back(trimmed(expand_tabs(line)));
    // The status line stands on the row after the last progress line; the rows between are empty.
    std::vector<std::string> expected_above = expected;
    while (!expected_above.empty() && expected_above.back().empty())
        expected_above.pop_back();

    // Every block is in, and the status line stands below the last one.
    std::vector<std::string> rows;
    std::string pane;
    const bool all_in = wait_until(
        [&] {
            pane = tmux.run("capture-pane -p -t live");
            rows = rows_of(pane);
            return count_found(pane) == tape.blocks.size() && !rows.empty() && is_status(rows.back());
        },
        40s, 100ms);
    ASSERT_TRUE(all_in) << pane;
    std::vector<std::string> above(rows.begin(), rows.end() - 1);
    while (!above.empty() && above.back().empty())
        above.pop_back();
    EXPECT_EQ(above, expected_above);

    tmux.run("send-keys -t live q");
    ASSERT_TRUE(wait_until([&] { return file_exists(dir.path("rc")); }, 20s, 20ms)) << "the capture did not stop";
    EXPECT_EQ(read_text(dir.path("rc")), "0\n");
    // The status line is gone; the closing report follows the progress lines.
    expected.push_back(trimmed(whole_report("live.uef").substr(0, whole_report("live.uef").size() - 1)));
    EXPECT_EQ(rows_of(tmux.run("capture-pane -p -t live")), expected);
    expect_whole_image();
}
}  // namespace
