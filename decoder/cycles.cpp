#include "decoder/cycles.h"

#include <cstring>

#include "sources/sound_source.h"

CycleState cycles;

void cycles_reset()
{
    std::memset(cycles.cycle_history, 0, sizeof cycles.cycle_history);
    cycles.measure_cycle = measure_cycle_peak;
    cycles.samples_measured = 0;
}

void shift_history()
{
    std::memmove(&cycles.cycle_history[1], &cycles.cycle_history[0],
                 (kHistoryLength - 1) * sizeof cycles.cycle_history[0]);
}

void measure_cycle_peak()
{
    shift_history();
    SoundSource* source = current_source;
    int64_t length = 1;
    int8_t reference = source->next_sample();
    for (;;) {  // rising: until a sample falls below the one before
        const int8_t sample = source->next_sample();
        ++length;
        const bool fell = sample < reference;
        reference = sample;
        if (fell || source->at_end())
            break;
    }
    for (;;) {  // falling: until a sample rises above the one before
        const int8_t sample = source->next_sample();
        ++length;
        if (sample > reference)
            break;
        reference = sample;
        if (source->at_end())
            break;
    }
    cycles.cycle_history[0] = clamp_length(length);
    cycles.samples_measured += length;
}

void measure_cycle_sign()
{
    shift_history();
    SoundSource* source = current_source;
    int64_t length = 0;
    for (;;) {  // negative half
        ++length;
        if (source->next_sample() >= 0 || source->at_end())
            break;
    }
    for (;;) {  // non-negative half, ended by the next negative sample
        ++length;
        if (source->next_sample() < 0 || source->at_end())
            break;
    }
    cycles.cycle_history[0] = clamp_length(length);
    cycles.samples_measured += length;
}

void measure_cycles(int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        cycles.measure_cycle();
}
