#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// n bytes that a seed repeats: recordings whose every sample is told apart from its neighbours.
inline std::vector<uint8_t> random_bytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(gen());
    return out;
}
