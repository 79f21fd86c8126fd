#pragma once
#include <cstdint>
#include <cstring>
#include <limits>

// The cycle window: how many samples each of the last kHistoryLength cycles
// of the tape tone took. Entry 0 is the newest; a frame of ten 1 bits (two
// cycles each) fills the whole window.
constexpr int kHistoryLength = 20;

// The cycle measures the command line offers.
enum class CycleMeasure : uint8_t { kPeak, kSign, kFiltered };

// How sure a measure is of a cycle it hands out, 0 to kCertain: the filtered
// measure says how clearly its bit cell held one tone; the others are sure.
constexpr uint8_t kCertain = 255;

struct CycleHistory {
    int32_t cycle_history[kHistoryLength] = {};
    uint8_t certainty[kHistoryLength] = {};  // of each entry
    // Samples taken by every measurement so far: the measurer's position in the recording.
    int64_t samples_measured = 0;
};

// A count of samples (never negative) as an int32_t: the largest one when it is larger.
inline int32_t clamp_length(int64_t length)
{
    // An hours-long flat signal is one "cycle": its length must not wrap.
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(length > kMax ? kMax : length);
}

// Ages the history by one place; entry 0 keeps its value until overwritten.
inline void shift_history(CycleHistory& h)
{
    std::memmove(&h.cycle_history[1], &h.cycle_history[0], (kHistoryLength - 1) * sizeof h.cycle_history[0]);
    std::memmove(&h.certainty[1], &h.certainty[0], (kHistoryLength - 1) * sizeof h.certainty[0]);
}

// Ages the history and records a cycle of length samples, taken samples of which were new.
inline void push_cycle(CycleHistory& h, int64_t length, int64_t taken, uint8_t certainty = kCertain)
{
    shift_history(h);
    h.cycle_history[0] = clamp_length(length);
    h.certainty[0] = certainty;
    h.samples_measured += taken;
}

// The measurers are fed one sample at a time. After the last sample of a
// recording each finishes the cycle it is in as if every later sample read
// -1, which is what a source hands out past its end: a cycle cut by the end
// of the input is measured the same whoever feeds the samples.

// Peak to peak: one cycle from just past a trough to just past the next.
struct PeakMeasurer {
    enum Phase : uint8_t { kFirst, kRising, kFalling };
    Phase phase = kFirst;
    // A sample has been taken in this phase: the phase ends now if the input did.
    bool taken_in_phase = false;
    int8_t reference = 0;
    int64_t length = 0;
};

// Zero crossings: one cycle from a negative-going crossing to the next.
struct SignMeasurer {
    enum Phase : uint8_t { kNegative, kNonNegative };
    Phase phase = kNegative;
    bool taken_in_phase = false;
    int64_t length = 0;
};

// Takes one sample into the cycle being measured; true when it ended the
// cycle, whose length is then in length. ended: the input ended before this
// sample (a -1 that stands for samples past the end).
inline bool measure_cycle_peak(PeakMeasurer& m, int8_t sample, bool ended, int64_t& length)
{
    switch (m.phase) {
    case PeakMeasurer::kFirst:  // compared only with later samples
        m.length = 1;
        m.reference = sample;
        m.phase = PeakMeasurer::kRising;
        m.taken_in_phase = false;
        return false;
    case PeakMeasurer::kRising: {  // until a sample falls below the one before
        ++m.length;
        const bool fell = sample < m.reference;
        m.reference = sample;
        m.taken_in_phase = !fell;
        if (fell || ended) {
            m.phase = PeakMeasurer::kFalling;
            m.taken_in_phase = false;
        }
        return false;
    }
    default:  // falling: until a sample rises above the one before
        ++m.length;
        if (!(sample > m.reference)) {
            m.reference = sample;
            m.taken_in_phase = true;
            if (!ended)
                return false;
        }
        length = m.length;
        m.phase = PeakMeasurer::kFirst;
        m.taken_in_phase = false;
        return true;
    }
}

inline bool measure_cycle_sign(SignMeasurer& m, int8_t sample, bool ended, int64_t& length)
{
    ++m.length;
    if (m.phase == SignMeasurer::kNegative) {
        if (sample >= 0 || ended) {
            m.phase = SignMeasurer::kNonNegative;
            m.taken_in_phase = false;
        } else {
            m.taken_in_phase = true;
        }
        return false;
    }
    // The non-negative half, ended by the next negative sample.
    if (sample >= 0 && !ended) {
        m.taken_in_phase = true;
        return false;
    }
    length = m.length;
    m.phase = SignMeasurer::kNegative;
    m.taken_in_phase = false;
    m.length = 0;
    return true;
}

// The input ended after the last sample taken: a phase that took a sample
// since it began would have asked whether the input ended and been told so.
// True when that ends the cycle, whose length is then in length.
bool end_cycle_peak(PeakMeasurer& m, int64_t& length);
bool end_cycle_sign(SignMeasurer& m, int64_t& length);
