#pragma once

#include <cstddef>
#include <cstdint>

#include "synth/dropouts.h"
#include "synth/speed_profile.h"

namespace synth {

enum class Shape { Sine, Square };

// How the tape signal is drawn. Cycle counts are of 2400 Hz carrier; seconds are of the
// recording and are not scaled by speed.
struct SignalOptions {
    int sample_rate = 44100;
    double amplitude = 0.7;  // peak, fraction of full scale (0..1)
    double dc_offset = 0.0;  // -1..1; silence sits here
    bool invert = false;     // false: every cycle starts at a zero crossing going positive
    // Where in its waveform every cycle starts, in degrees: 0 at the upward zero crossing,
    // 90 at the crest, 270 at the trough. Both measurers of the converter read cycles
    // from a trough or a downward crossing, so this decides which of them a tape suits.
    double phase_degrees = 0.0;
    Shape shape = Shape::Sine;
    double noise = 0.0;  // standard deviation of added Gaussian noise, fraction of full scale
    uint64_t seed = 1;   // noise seed; equal seeds give equal output
    double speed = 1.0;  // 1.05: the tape runs 5% fast, every frequency scales by it
    // Wow and flutter: the speed swings by these peak fractions of itself, as sines of
    // these rates (see speed_profile.h). Their depths must add up to less than 1.
    double wow_depth = 0.0;
    double wow_hz = 0.5;
    double flutter_depth = 0.0;
    double flutter_hz = 8.0;

    // Faults of the playback, in the order they act on the tone: two heads apart read it
    // and are mixed, it drops out, fades, passes the low-passes, distorts, gains the
    // offset, its drift, hum and noise, and the whole is clipped.
    double channel_delay_ms = 0.0;  // the tone is the mean of itself and itself this late (head azimuth)
    double dropout_rate = 0.0;      // dropouts a minute (see dropouts.h); 0: none
    double dropout_ms = 10.0;       // each one's length
    double dropout_db = -30.0;      // its depth, below the tone's level
    uint64_t dropout_seed = 1;      // where they fall
    double dropout_ms_to = 0.0;     // above dropout_ms: each one's length drawn from dropout_ms to this
    double dropout_db_to = 0.0;     // above dropout_db and below 0: each one's depth drawn from dropout_db to this
    double fade_depth = 0.0;        // tremolo: at its lowest the tone keeps 1 - fade_depth of its level
    double fade_hz = 2.0;           // fades per second
    double lowpass_hz = 0.0;        // corner of a Butterworth low-pass; 0: none
    int lowpass_order = 4;          // its order: 2 or 4
    double pole_hz = 0.0;           // corner of a one-pole low-pass; 0: none
    // Second-harmonic distortion: a tone of full amplitude gains its second harmonic at
    // this fraction of its level (the square term of the transfer curve).
    double second_harmonic = 0.0;
    double drift = 0.0;      // the offset wanders by this much either way (0..1) ...
    double drift_hz = 0.25;  // ... as a sine of this rate
    double hum = 0.0;        // peak of mains hum, fraction of full scale
    double hum_hz = 50.0;    // its frequency
    double clip = 1.0;       // samples beyond +-clip are cut to it (0..1)

    int first_carrier_cycles = 3600;  // before block 0 of a file (1.5 s)
    int carrier_cycles = 600;         // before any other block (0.25 s)
    int tail_carrier_cycles = 1200;   // after the last block of a file (0.5 s)
    double gap_seconds = 0.5;         // silence between files
    double lead_silence_seconds = 0.1;
    double trail_silence_seconds = 0.1;

    // Signal cut inside a block: render only cut_bytes bytes of block cut_block, then end
    // the recording there. -1: no cut.
    int cut_block = -1;
    size_t cut_bytes = 0;
};

// Throws std::invalid_argument naming the first field out of its range.
void validate(const SignalOptions& o);

// The speed, wow and flutter of o.
SpeedProfile speed_profile(const SignalOptions& o);
// The dropouts of o.
Dropouts dropouts_of(const SignalOptions& o);

}  // namespace synth
