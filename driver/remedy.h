#pragma once
#include <cstdint>
#include <string>

#include "decoder/cycles.h"

// What the run used and saw that a remedy depends on.
struct RemedyFacts {
    // A raw file; a file whose channels are told apart (WAV, FLAC, ...); the sound card; anything else.
    enum class Input { kRaw, kChannels, kSoundCard, kOther } input = Input::kOther;
    bool every_measure = false;  // -l a; else measure alone
    CycleMeasure measure = CycleMeasure::kPeak;
    // A raw file's rate and sample form, as it was read.
    int32_t raw_rate = 0;
    bool raw_signed = false;
    // A file's channel read (from 0), another channel (or -1 when it has
    // none), and the level each reached (up to a signal's).
    int32_t channel = 0;
    int32_t other_channel = -1;
    int used_channel_peak = 0;
    int other_channel_peak = 0;
    bool silent = false;         // every sample read lay within a silent span
    bool empty = false;          // not one sample was read
    bool unread_signal = false;  // tape signal was heard that gave no block
};

// When no tape block was read whole, the one piece of advice likeliest to
// help, in a line of its own, from what the run used and what it saw.
std::string no_block_remedy(const RemedyFacts& facts);
