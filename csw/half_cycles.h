#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Cuts a recording into the half cycles of its signal, for a square wave of
// it, cleaned as the measures clean it: hiss above the tape's tones is
// filtered out (the filtered measure's job), the centre line follows an
// offset that drifts (which the peak measure shrugs off), and a half cycle
// ends where the signal crosses that centre (the sign measure's crossing).
// However faint a tone is, each of its crossings counts, as the sign measure
// counts it: a dropout or a tone that heads set apart all but cancel keeps
// its cycles. Only a flat signal gives none, so that silence is one long
// pulse.

// One half cycle.
struct HalfCycle {
    uint64_t length;  // in samples
    bool high;        // above the centre
};

class HalfCycleFinder {
public:
    // For samples taken at rate.
    explicit HalfCycleFinder(int32_t rate);

    // Takes count samples; each half cycle that ends among them is added to out.
    void take(const int8_t* samples, size_t count, std::vector<HalfCycle>& out);
    // The input ended: the half cycle it is in is added to out.
    void finish(std::vector<HalfCycle>& out);
    // Samples taken so far.
    uint64_t samples() const { return position_; }

private:
    // The low-pass filter: a second-order section, direct form II transposed.
    double b0_, b1_, b2_, a1_, a2_;
    double state1_ = 0, state2_ = 0;
    double centre_step_;  // how much of the distance to each sample the centre moves
    double centre_ = 0;

    bool high_ = false;      // the level of the half cycle being measured
    bool begun_ = false;     // a sample was taken
    uint64_t edge_ = 0;      // where the half cycle being measured began
    uint64_t crossing_ = 0;  // where the signal last crossed the centre towards the other level
    bool crossed_ = false;   // it is past the centre since then
    uint64_t position_ = 0;
};
