#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sources/input_level.h"

// What a person watching a live capture sees on standard error: one start
// line (which input, at which rate, how to stop it), and, on a terminal, a
// status line drawn over in place a few times a second: the time since the
// start, the input level with its peak, what is heard, and a warning when the
// input clips or stays too quiet to decode. Progress lines on standard output
// pass under it: it is wiped before each one and drawn again after it.
//
// The run feeds it each buffer the sound card hands over and steps it aside
// around each progress line; the decoder knows nothing of it. Draws are
// counted in samples, so their cadence follows the recording, not a clock.

// Status lines drawn per second of recording.
constexpr int kDrawsPerSecond = 4;
// A tape's signal decodes reliably from this peak on: -18 dBFS.
constexpr int kDecodableFrom = 16;
// The "too quiet" warning comes once the input has stayed below kDecodableFrom this long.
constexpr int kQuietSeconds = 4;
// A buffer with this many samples at either end of the range clips.
constexpr uint32_t kClippedSamples = 16;
// The "clipping" warning stays this long after the last buffer that clipped, so it can be read.
constexpr int kClipHoldSeconds = 2;
// Cells of the level bar, which spans kMeterFloorDb to full scale.
constexpr int kMeterCells = 10;
constexpr int kMeterFloorDb = -48;

// What a decoder hears now, as the status line tells it.
struct Hearing {
    bool carrier = false;            // the frame last decoded was carrier
    const uint8_t* block = nullptr;  // the block being read, sync byte first
    size_t block_length = 0;         // its bytes so far; 0: none is being read
};

class Decoder;
class SoundcardSource;

// What decoder hears now.
Hearing hearing_of(const Decoder& decoder);

struct LiveStatus {
    // Watches a capture: the start line, and when live the status line, go to out.
    LiveStatus(FILE* out, bool live);

    // The capture of source runs (it is open, the image ready): writes the start line; status lines follow.
    void announce(const SoundcardSource& source);
    // Takes the samples the source handed over into the counts; draws when due, with what is heard now.
    void take(const int8_t* samples, uint32_t count, const Hearing& now);
    // A progress line is about to be written: the status line steps aside.
    void before_line();
    // The progress line is out: the status line comes back, with what is heard now.
    void after_line(const Hearing& now);
    // Wipes the status line off the terminal for good.
    void stop();

    FILE* out;                // where the lines go: standard error
    bool live;                // out is a terminal: the status line is drawn
    bool started = false;     // the start line is written
    size_t shown = 0;         // columns the status line covers on the terminal now; 0: none
    int32_t rate = 0;         // the capture's samples per second
    int64_t samples = 0;      // recorded so far
    int64_t next_draw = 0;    // the sample count at which the line is drawn next
    int window_peak = 0;      // the loudest sample since the last draw, 0 to 128
    int meter_peak = 0;       // the peak the meter shows: window_peak at the last draw
    int64_t loud_at = 0;      // samples at the end of the last buffer loud enough to decode
    int64_t clipped_at = -1;  // samples at the end of the last buffer that clipped; -1: none

private:
    void draw(const Hearing& now, bool between_blocks);
    void wipe();
    void write_out(const std::string& text);
};

// The start line, without its line end.
std::string start_line(const std::string& input, int32_t rate, bool converted, bool keyboard);
// The status line for the state now, at most width columns (0: any); between
// blocks, a block just read counts as read, not as being read.
std::string status_line(const LiveStatus& status, const Hearing& now, bool between_blocks, size_t width);
