#pragma once
#include <cstdint>

#include "decoder/tone_templates.h"

// The filtered measure, for hissy and worn recordings. The signal is
// decimated to a few samples a bit cell; two correlators, one for each tone,
// score every window of one cell, made for the tape's speed of the moment
// (from a bank of them, 30 % slow to 34 % fast); a bit clock says where the
// cells end. The clock is set on the start bit after each carrier, at the
// carrier's speed, and then re-timed at every cell by where the cell's tone
// stands in its cycle: both tones start every cell at the same point of their
// cycle, so the phase of the cell's correlation tells how early or late the
// clock is, and the changes of tone keep those phases true (cells between two
// of the other tone, where heads apart turn the high tone over against the
// low and blur every change of tone); a high tone heard mostly at the
// changes of tone does not steer it. Each cell's bit is the tone that scores
// more over the whole cell, or 0 where the scores have looked like hiss alone
// for a while (each tone weighed by its level there, where a recording brings
// one out far above the other). The bit is handed to the frame decoder as the
// cycle lengths that it reads as that bit.

// Internal samples are taken at this rate or a little above (the input rate
// divided by a whole number): eight or more a bit cell.
constexpr int32_t kFilteredInternalRate = 9600;
// Rates below this are measured as if they were this (no tape fits in them).
constexpr int32_t kFilteredLowestRate = 4800;
// Internal samples remembered, a power of two: the clock looks back up to
// three cells and a window, which this holds twice over at any rate and speed.
constexpr int kFilteredRing = 256;
// The speeds that correlators are made for: 0.70 to 1.34 in steps of 0.02,
// the nominal speed among them.
constexpr int kSpeedBanks = 33;
constexpr double kSlowestSpeed = 0.70;
constexpr double kFastestSpeed = 1.34;

// The score of the window of one cell that ends at an internal sample.
struct FilteredScore {
    int64_t index;                            // the internal sample it ends at
    int32_t bank;                             // the correlators it was taken with
    double low, high;                         // each tone's power, a unit tone of its kind scoring 1
    double low_re, low_im, high_re, high_im;  // the correlations themselves
};

// Correlators for one speed.
struct SpeedBank {
    double speed;
    ToneTemplates tones;
    double low_step, high_step;  // each tone's turn per internal sample, in radians
};

struct FilteredMeasure {
    int32_t rate;
    int32_t decimation;  // input samples per internal sample
    double cell;         // internal samples per bit cell at the nominal tape speed
    double input_cell;   // input samples per bit cell at the nominal tape speed
    double cic_scale;    // undoes the decimator's gain
    SpeedBank banks[kSpeedBanks];
    int32_t bank;  // the bank of the clock's period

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
    int32_t quiet;              // cells since the last search for a carrier's speed
    double searched_speed;      // the speed that search found far from the clock's, or 0

    // How loud each tone comes through: running powers of cells read as it.
    double low_power, high_power;
    int32_t low_cells, high_cells;  // cells each level was learnt from, counted until it is believed
    // The same for the high tone in 1 bits after a 0 and after a 1: heads
    // about 0.2 ms apart all but cancel it where both play it, so that it
    // comes through mostly at the changes of tone, where one plays it alone.
    double high_after_low, high_after_high;

    // Where each tone stands in its cycle at a cell's end, as the angle of
    // its correlation there less its turn from the window's middle: learnt
    // on the first start bit, kept true by the changes of tone.
    bool phases_known;
    bool learn_low_phase;  // the next 0 bit learns the low tone's
    double low_phase, high_phase;
    bool start_bit_caught;  // the cell being measured is a start bit caught after a carrier
    // Where the high tone's phase stands against the low tone's at start
    // bits, a running mean of unit vectors, and whether that is about half a
    // turn: the phases then learn from lone cells, not changes of tone.
    double tones_apart_re, tones_apart_im;
    bool turned_over;
    // The last two cells read, the later first (it ended at previous_end): a
    // cell between two of the other tone tells where its best window ends.
    bool last_ones[2];
    int32_t heard;  // cells read as a tone since the last that was not

    // The carrier's turn: the 2400 Hz correlation at each sample times the
    // conjugate of the one a sample before, summed over the current run of 1
    // bits; its angle gives the tape speed.
    double turn_re, turn_im;
    double turn_power;  // the sum of the squared correlations, for the turn's coherence

    // How sure the last bit decided was: the size of its statistic, 0 (a
    // toss-up) to 1 (one tone alone).
    double bit_certainty;

    double length_carry;  // fraction of an input sample owed to the next length
    int32_t queued;       // a 1 bit's second length, still to be handed out; 0: none
    int64_t read;         // samples taken into the cell being measured
    int64_t taken;        // samples the last length handed out took from the input
};

// Sets m up for samples at source_rate, forgetting the signal.
void filtered_measure_set_up(FilteredMeasure& m, int32_t source_rate);
// Takes one input sample into m; true when a cell ended with it, its bit then in one.
bool filtered_take_sample(FilteredMeasure& m, int8_t sample, bool& one);
// Takes one sample; true when it ended a cell, whose first cycle length (as
// the frame decoder reads the bit at bit_period) is then in length; a 1 bit's
// second one waits in queued. ended: the input ended before this sample.
bool measure_cycle_filtered(FilteredMeasure& m, int8_t sample, bool ended, int32_t bit_period, int64_t& length);
// The input ended after the last sample taken: true, with the length, when a cell was begun.
bool end_cycle_filtered(FilteredMeasure& m, int64_t& length);
// In internal samples, where a cell may end and still count as heard when the
// input ends now: what was heard of it decides it.
double filtered_heard_until(const FilteredMeasure& m);
// Where the cell decided last ended, in internal samples.
inline double filtered_last_cell_end(const FilteredMeasure& m)
{
    return m.previous_end;
}
// Input samples of one bit cell at the nominal speed.
inline double filtered_input_cell(const FilteredMeasure& m)
{
    return m.input_cell;
}
