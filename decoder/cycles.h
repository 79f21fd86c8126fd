#pragma once
#include <cstdint>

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
// Ages the history by one place; entry 0 keeps its value until overwritten.
void shift_history();
// Measures one cycle from just past a trough to just past the next, into entry 0.
void measure_cycle_peak();
// Measures one cycle from a negative-going zero crossing to the next, into entry 0.
void measure_cycle_sign();
// Measures count cycles with the chosen measurer.
void measure_cycles(int32_t count);
