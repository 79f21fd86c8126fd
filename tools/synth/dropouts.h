#pragma once

// Dropouts: moments when the tape loses touch with the head and its signal sinks,
// for length seconds, to depth_db below its level, with short smooth edges. They come
// at random, rate a minute on average (each gap from 0.5 to 1.5 times the mean), in an
// order that the seed repeats. Their lengths and depths may be drawn from ranges too,
// as a worn tape's are.

#include <cstdint>
#include <vector>

namespace synth {

struct Dropout {
    double start;   // seconds into the recording, halfway down the falling edge
    double length;  // seconds to halfway up the rising edge
    double floor;   // the gain at the bottom
};

// Each edge takes this long, from full level to the depth.
inline constexpr double kDropoutEdgeSeconds = 0.001;

class Dropouts {
public:
    // rate a minute (0: none), each length seconds long and depth_db deep (negative).
    Dropouts(double rate, double length, double depth_db, uint64_t seed);
    // The same, each one's length drawn evenly from shortest to longest seconds
    // and its depth from deepest_db to shallowest_db.
    Dropouts(double rate, double shortest, double longest, double deepest_db, double shallowest_db, uint64_t seed);
    // The gain of the tape signal at t seconds; t must not go back by more than a dropout.
    double gain(double t);
    // Every dropout that starts before t seconds, in order.
    std::vector<Dropout> before(double t) const;

private:
    // The dropout after the one that starts at previous_start (0 for the first).
    Dropout make(double previous_start, uint64_t& state) const;

    double mean_gap_;  // seconds; 0: none
    double shortest_, longest_;
    double deepest_db_, shallowest_db_;
    uint64_t seed_;
    uint64_t state_;
    Dropout current_{};
};

}  // namespace synth
