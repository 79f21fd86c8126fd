#pragma once

#include <cstdint>

namespace synth {

// Gaussian numbers from a seed: splitmix64 bits, turned into pairs of normal values by the
// logarithm-and-angle transform, all written here so that a seed gives the same sequence
// with every standard library.
class GaussianNoise {
public:
    // Starts the sequence for seed.
    explicit GaussianNoise(uint64_t seed);
    // The next number, mean 0 and standard deviation 1.
    double next();

private:
    uint64_t next_bits();
    uint64_t state_;
    double spare_ = 0.0;
    bool has_spare_ = false;
};

}  // namespace synth
