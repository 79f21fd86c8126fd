#pragma once
#include <cstdint>

#include "decoder/tone_templates.h"

// The filtered measure, for hissy recordings. The signal is decimated to a
// few samples a bit cell; two correlators, one for each tone, score every
// window of one cell; a bit clock, set on the start bit after each carrier and
// pulled along by every change of tone, says where the cells end; and each
// cell's bit is the tone that scores more over the whole cell, or 0 where the
// scores have looked like hiss alone for a while. The bit is handed to the
// frame decoder as the cycle lengths that it reads as that bit.

// Internal samples are taken at this rate or a little above (the input rate
// divided by a whole number): eight or more a bit cell.
constexpr int32_t kFilteredInternalRate = 9600;
// Rates below this are measured as if they were this (no tape fits in them).
constexpr int32_t kFilteredLowestRate = 4800;
// Internal samples remembered, a power of two: the clock looks back up to
// three cells and a window, which this holds twice over at any rate.
constexpr int kFilteredRing = 128;

// The score of the window of one cell that ends at an internal sample.
struct FilteredScore {
    int64_t index;            // the internal sample it ends at
    double statistic;         // +1 for a pure 2400 Hz tone, -1 for a pure 1200 Hz one, 0 for silence
    double high_re, high_im;  // the 2400 Hz correlation
};

struct FilteredMeasure {
    int32_t rate;
    int32_t decimation;  // input samples per internal sample
    double cell;         // internal samples per bit cell at the nominal tape speed
    double input_cell;   // input samples per bit cell at the nominal tape speed
    double cic_scale;    // undoes the decimator's gain
    ToneTemplates tones;
    // The high tone's turn per internal sample, in radians and as a unit complex number.
    double high_step;
    double high_turn_re, high_turn_im;

    // Decimator: three integrators at the input rate, three combs at the internal rate.
    uint64_t integrators[3];
    uint64_t combs[3];
    int32_t input_phase;  // input samples into the current internal sample

    // The latest internal samples, each stored twice, kFilteredRing apart,
    // so that any window of them lies in one piece; indexed by internal sample
    // number modulo the ring.
    int64_t count;  // internal samples so far
    double samples[2 * kFilteredRing];
    // The windows scored so far, in the same ring: a window is scored only
    // when the clock asks for it, most of them never.
    FilteredScore scores[kFilteredRing];

    // Bit clock, in internal samples since the start.
    double cell_end;            // where the cell being measured ends
    double previous_end;        // where the one before ended
    double period;              // cell length at the tape's speed
    double previous_statistic;  // at previous_end
    int32_t run;                // cells in a row read as 1 bits
    double certainty;           // running size of the statistic at cell ends

    // The carrier's turn: the 2400 Hz correlation at each sample times the
    // conjugate of the one a sample before, summed over the current run of 1
    // bits; its angle gives the tape speed.
    double turn_re, turn_im;
    double turn_power;  // the sum of the squared correlations, for the turn's coherence

    double length_carry;  // fraction of an input sample owed to the next length
    int32_t queued;       // a 1 bit's second length, still to be handed out; 0: none
    int64_t read;         // samples taken into the cell being measured
    int64_t taken;        // samples the last length handed out took from the input
};

// Forgets the signal and sets the measure up for samples taken at rate.
void filtered_measure_set_up(FilteredMeasure& m, int32_t rate);
// Takes one sample; true when it ended a cell, whose first cycle length (as
// the frame decoder reads the bit at bit_period) is then in length; a 1 bit's
// second one waits in queued. ended: the input ended before this sample.
bool measure_cycle_filtered(FilteredMeasure& m, int8_t sample, bool ended, int32_t bit_period, int64_t& length);
// The input ended after the last sample taken: true, with the length, when a cell was begun.
bool end_cycle_filtered(FilteredMeasure& m, int64_t& length);
