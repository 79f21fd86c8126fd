#pragma once

// The tape's speed as it plays: a steady speed with wow and flutter on it, each a sine,
// speed(t) = speed * (1 + wow_depth sin(2 pi wow_hz t) + flutter_depth sin(2 pi flutter_hz t)),
// t in seconds of the recording. What is on the tape at recording time t is what lies
// at tape time tape_seconds(t), the integral of the speed.

namespace synth {

struct SpeedProfile {
    double speed = 1.0;
    double wow_depth = 0.0;  // peak deviation, a fraction of the speed
    double wow_hz = 0.5;
    double flutter_depth = 0.0;
    double flutter_hz = 8.0;

    // True when the speed changes at all.
    bool varies() const { return wow_depth > 0.0 || flutter_depth > 0.0; }
    // The speed at t seconds into the recording.
    double speed_at(double t) const;
    // Seconds of tape (at the nominal speed) played in the first t seconds of the recording.
    double tape_seconds(double t) const;
    // The recording time at which tape_seconds reaches tape; start is a guess at or before it.
    // The depths must add up to less than 1, so that the tape never stops.
    double recording_seconds(double tape, double start) const;
};

}  // namespace synth
