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
// It is fed by the soundcard source, once per buffer, and by the conversion
// loop, around each progress line; the decoder knows nothing of it. Draws are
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

struct CaptureStatus {
    FILE* out;           // where the lines go: standard error
    bool live;           // out is a terminal: the status line is drawn
    bool started;        // the start line is written
    size_t shown;        // columns the status line covers on the terminal now; 0: none
    int32_t rate;        // the capture's samples per second
    int64_t samples;     // recorded so far
    int64_t next_draw;   // the sample count at which the line is drawn next
    int window_peak;     // the loudest sample since the last draw, 0 to 128
    int meter_peak;      // the peak the meter shows: window_peak at the last draw
    int64_t loud_at;     // samples at the end of the last buffer loud enough to decode
    int64_t clipped_at;  // samples at the end of the last buffer that clipped; -1: none
};
extern CaptureStatus capture_status;

// Nothing watched, nothing shown.
void capture_status_reset();
// Watches the capture of soundcard_source from its opening: the start line
// and, when live, the status line, on out; only then does it hook into the
// source and the conversion loop.
void watch_capture(FILE* out, bool live);
// The capture runs (the source is open, the image ready): writes the start line; status lines follow.
void announce_capture();
// Wipes the status line off the terminal and lets go of the hooks.
void stop_watching_capture();

// The start line, without its line end.
std::string start_line(const std::string& input, int32_t rate, bool converted, bool keyboard);
// The status line for the state now, at most width columns (0: any); between
// blocks, a block just read counts as read, not as being read.
std::string status_line(bool between_blocks, size_t width);
// Takes one buffer of samples (unsigned) into the counts, as the source hands it over; draws when due.
void capture_status_take(const uint8_t* samples, uint32_t count);
