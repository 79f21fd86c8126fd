#pragma once
#include <cstdint>
#include <limits>

// The cycle window: how many samples each of the last kHistoryLength cycles
// of the tape tone took. Entry 0 is the newest; a frame of ten 1 bits (two
// cycles each) fills the whole window.
constexpr int kHistoryLength = 20;

using CycleMeasurer = void (*)();

struct CycleState {
    int32_t cycle_history[kHistoryLength];
    // The measurer chosen by the command line.
    CycleMeasurer measure_cycle;
    // Samples taken by every measurement so far: the measurers' position in the recording.
    int64_t samples_measured;
};
extern CycleState cycles;

// History all zero, peak measurer chosen.
void cycles_reset();
// A count of samples (never negative) as an int32_t: the largest one when it is larger.
inline int32_t clamp_length(int64_t length)
{
    // An hours-long flat signal is one "cycle": its length must not wrap.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(length > kMax ? kMax : length);
}
// Ages the history by one place; entry 0 keeps its value until overwritten.
void shift_history();
// Measures one cycle from just past a trough to just past the next, into entry 0.
void measure_cycle_peak();
// Measures one cycle from a negative-going zero crossing to the next, into entry 0.
void measure_cycle_sign();
// Measures count cycles with the chosen measurer.
void measure_cycles(int32_t count);
