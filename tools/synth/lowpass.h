#pragma once

// A Butterworth low-pass of the second or fourth order, as one or two biquad sections,
// to imitate a playback chain that loses the treble.

namespace synth {

class LowPass {
public:
    // A filter with its -3 dB corner at corner_hz for samples at rate; 0 < corner_hz < rate / 2;
    // order 2 or 4.
    LowPass(double corner_hz, double rate, int order = 4);
    // Filters one sample.
    double step(double x);

private:
    struct Section {
        double b0, b1, b2, a1, a2;  // normalised so that a0 is 1
        double z1 = 0.0, z2 = 0.0;  // transposed direct form II state
    };
    Section sections_[2];
    int count_;  // sections in use
};

}  // namespace synth

namespace synth {

// A single pole: the gentle treble loss of a worn head or a dull recording.
class OnePole {
public:
    // A filter with its -3 dB corner at corner_hz for samples at rate; 0 < corner_hz.
    OnePole(double corner_hz, double rate);
    // Filters one sample.
    double step(double x);

private:
    double share_;  // of the difference taken each sample
    double y_ = 0.0;
};

}  // namespace synth
