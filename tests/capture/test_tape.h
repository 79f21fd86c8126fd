#pragma once
#include <cstdint>
#include <optional>
#include <vector>

// A short synthesised tape for the capture tests: two files in three blocks
// (one full block, one short last block, one single-block file), about 5.6 s.
struct TestTape {
    std::vector<std::vector<uint8_t>> blocks;  // each block's bytes as recorded, sync byte first
    std::vector<uint8_t> samples;              // unsigned 8-bit mono at the rate asked for
};

// The tape recorded at rate, in sine waves or square ones, with seeded hiss of
// the given standard deviation (a fraction of full scale), at a peak level of
// amplitude (of full scale; none: the synthesiser's usual level).
TestTape make_test_tape(int rate, bool square_waves = false, double noise = 0,
                        std::optional<double> amplitude = std::nullopt);
