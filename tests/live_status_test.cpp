// The capture's start line and status line, composed from the state of the
// capture and of the decoder; drawing them on a terminal is tested on a
// pseudo-terminal with the built program (tests/capture/status_line_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/live_status.h"
#include "platform/capture_device.h"
#include "tests/support/case_names.h"

namespace {
constexpr int32_t kRate = 44100;

// Where the capture stands when the line is drawn.
struct Moment {
    double seconds = 1.5;  // since the start
    int peak = 90;         // the meter's
    double quiet_for = 0;  // seconds since the input was last loud enough to decode
    double clipped_ago = -1;
    bool carrier = false;
    std::vector<uint8_t> block = {};  // captured so far, sync byte first
    bool between_blocks = false;
    size_t width = 0;
};

struct StatusRow {
    const char* what;
    Moment at;
    const char* line;
};
CASSORA_PRINT_ROW_AS_WHAT(StatusRow)

Moment at(Moment m)
{
    return m;
}

// A block's first bytes: sync, name, its zero, load and exec addresses, then number.
std::vector<uint8_t> block_start(const std::string& name, int number_bytes)
{
    std::vector<uint8_t> b{0x2A};
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.resize(b.size() + 8, 0x19);
    const uint8_t number[] = {0x0B, 0x01};
    b.insert(b.end(), number, number + number_bytes);
    return b;
}

const StatusRow kRows[] = {
    // Nothing arrives at all.
    {"silence", at({.peak = 0}), "0:01 [..........] -inf dBFS  silence"},
    // Just below the silence threshold, and at it.
    {"silence up to 3 steps", at({.peak = 3}), "0:01 [###.......]  -33 dBFS  silence"},
    {"noise from 4 steps", at({.peak = 4}), "0:01 [####......]  -30 dBFS  noise"},
    // Silence after a tone leaves the decoder as it was: the level says what is heard.
    {"silence after a carrier", at({.peak = 0, .carrier = true}), "0:01 [..........] -inf dBFS  silence"},
    {"silence in a block", at({.peak = 2, .block = block_start("GAME", 2)}), "0:01 [##........]  -36 dBFS  silence"},
    {"carrier at full scale", at({.peak = 128, .carrier = true}), "0:01 [##########]    0 dBFS  carrier tone"},
    {"carrier at -6 dBFS", at({.peak = 64, .carrier = true}), "0:01 [#########.]   -6 dBFS  carrier tone"},
    // A block shows what of its header came in.
    {"only the sync byte", at({.block = {0x2A}}), "0:01 [#########.]   -3 dBFS  reading a block"},
    {"the name without its end", at({.block = {0x2A, 'G', 'A'}}), "0:01 [#########.]   -3 dBFS  reading a block"},
    {"the name, not yet the number", at({.block = block_start("GAME", 1)}),
     "0:01 [#########.]   -3 dBFS  reading GAME"},
    {"name and number", at({.block = block_start("GAME", 2)}), "0:01 [#########.]   -3 dBFS  reading GAME 10b"},
    {"bytes outside 32 to 126 in the name",
     at({.block = block_start("G\x01\xC8"
                              "E",
                              2)}),
     "0:01 [#########.]   -3 dBFS  reading G??E 10b"},
    // After its progress line, the block just read is done with.
    {"between blocks", at({.carrier = true, .block = block_start("GAME", 2), .between_blocks = true}),
     "0:01 [#########.]   -3 dBFS  carrier tone"},
    // Warnings, and how long they stand.
    {"clipping just now", at({.seconds = 10, .peak = 128, .clipped_ago = 0}),
     "0:10 [##########]    0 dBFS  noise  clipping: lower the volume"},
    {"clipped a while ago", at({.seconds = 10, .peak = 128, .clipped_ago = 1.9}),
     "0:10 [##########]    0 dBFS  noise  clipping: lower the volume"},
    {"clipped long enough ago", at({.seconds = 10, .peak = 128, .clipped_ago = 2}),
     "0:10 [##########]    0 dBFS  noise"},
    {"quiet, not yet for long", at({.seconds = 10, .peak = 8, .quiet_for = 3.9}), "0:10 [#####.....]  -24 dBFS  noise"},
    {"quiet for long", at({.seconds = 10, .peak = 8, .quiet_for = 4}),
     "0:10 [#####.....]  -24 dBFS  noise  too quiet: raise the volume"},
    {"silent for long", at({.seconds = 10, .peak = 0, .quiet_for = 10}),
     "0:10 [..........] -inf dBFS  silence  too quiet: raise the volume"},
    {"clipping outranks quiet", at({.seconds = 10, .peak = 128, .quiet_for = 5, .clipped_ago = 0}),
     "0:10 [##########]    0 dBFS  noise  clipping: lower the volume"},
    // Minutes past ten, and past an hour.
    {"12 minutes", at({.seconds = 725.9}), "12:05 [#########.]   -3 dBFS  noise"},
    {"an hour", at({.seconds = 3600}), "60:00 [#########.]   -3 dBFS  noise"},
    // A narrow terminal gets what fits.
    {"cut to the width", at({.width = 21}), "0:01 [#########.]   -"},
};

class StatusLine : public ::testing::TestWithParam<StatusRow> {};

TEST_P(StatusLine, ShowsTimeLevelWhatIsHeardAndWarnings)
{
    const Moment& m = GetParam().at;
    LiveStatus s(stderr, true);
    s.rate = kRate;
    s.samples = static_cast<int64_t>(m.seconds * kRate);
    s.meter_peak = m.peak;
    s.loud_at = s.samples - static_cast<int64_t>(m.quiet_for * kRate);
    s.clipped_at = m.clipped_ago < 0 ? -1 : s.samples - static_cast<int64_t>(m.clipped_ago * kRate);
    const Hearing now{m.carrier, m.block.data(), m.block.size()};

    EXPECT_EQ(status_line(s, now, m.between_blocks, m.width), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Table, StatusLine, ::testing::ValuesIn(kRows), NamedByWhat());

TEST(StartLine, NamesTheInputTheRateAndHowToStop)
{
    EXPECT_EQ(start_line("default", 44100, false, true),
              "Listening to default at 44100 Hz; press Escape or Q to stop.");
    // Without a keyboard only a signal stops it.
    EXPECT_EQ(start_line("hw:1,0", 22050, false, false), "Listening to hw:1,0 at 22050 Hz; Ctrl+C stops it.");
    // A rate the input does not record itself is said to be converted, and by what.
    EXPECT_EQ(start_line("hw:1,0", 44100, true, true), std::string("Listening to hw:1,0 at 44100 Hz (converted by ") +
                                                           sound_hardware_name() + "); press Escape or Q to stop.");
}
}  // namespace
