#pragma once

// Dropouts: moments when the tape loses touch with the head and its signal sinks,
// for length seconds, to depth_db below its level, with short smooth edges. They come
// at random, rate a minute on average (each gap from 0.5 to 1.5 times the mean), in an
// order that the seed repeats.

#include <cstdint>
#include <vector>

namespace synth {

struct Dropout {
    double start;   // seconds into the recording, halfway down the falling edge
    double length;  // seconds to halfway up the rising edge
};

// Each edge takes this long, from full level to the depth.
inline constexpr double kDropoutEdgeSeconds = 0.001;

class Dropouts {
public:
    // rate a minute (0: none), each length seconds long and depth_db deep (negative).
    Dropouts(double rate, double length, double depth_db, uint64_t seed);
    // The gain of the tape signal at t seconds; t must not go back by more than a dropout.
    double gain(double t);
    // Every dropout that starts before t seconds, in order.
    std::vector<Dropout> before(double t) const;

private:
    // The dropout after the one that starts at previous_start (0 for the first).
    Dropout make(double previous_start, uint64_t& state) const;

    double mean_gap_;  // seconds; 0: none
    double length_;
    double floor_;  // the gain at the bottom
    uint64_t seed_;
    uint64_t state_;
    Dropout current_{};
};

}  // namespace synth
