#pragma once

// The two tones of the tape signal.
constexpr double kLowToneHz = 1200.0;   // a 0 bit: one cycle a bit cell
constexpr double kHighToneHz = 2400.0;  // a 1 bit: two cycles a bit cell

// The longest correlator, in samples.
constexpr int kMaxTemplateLength = 24;

// Correlators over one bit cell, a complex pair for each tone. Each pair is
// blind to a constant and to the other tone, so that an offset scores
// nothing and a pure tone of one kind nothing on the other.
// The four correlators of one sample, side by side so that they are taken together.
enum ToneTap { kLowRe, kLowIm, kHighRe, kHighIm, kToneTaps };

struct ToneTemplates {
    int length;
    double taps[kMaxTemplateLength][kToneTaps];
    // Scale the squared correlations so that a unit tone of either kind scores 1.
    double low_weight, high_weight;
};

// Fills t with correlators of length samples (2 to kMaxTemplateLength) for samples taken at rate.
void make_tone_templates(ToneTemplates& t, int length, double rate);
