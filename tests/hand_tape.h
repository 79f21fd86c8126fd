#pragma once
#include <cstdint>
#include <vector>

// Cycles drawn by hand, exactly as long as asked, for the sign measurer with a
// supplied bit period: half of each cycle below the line, half above.
struct HandTape {
    int period = 8;  // samples in a 0 bit's cycle
    std::vector<int8_t> samples;

    void cycle(int length)
    {
        samples.insert(samples.end(), length / 2, -50);
        samples.insert(samples.end(), length - length / 2, 50);
    }
    void bit(bool one)
    {
        if (one) {
            cycle(period / 2);
            cycle(period / 2);
        } else {
            cycle(period);
        }
    }
    void carrier(int bits)
    {
        for (int i = 0; i < bits; ++i)
            bit(true);
    }
    // A frame: start bit, eight data bits least significant first, stop bit.
    void frame(uint8_t byte, bool start = false, bool stop = true)
    {
        bit(start);
        for (int i = 0; i < 8; ++i)
            bit(byte >> i & 1);
        bit(stop);
    }
};
