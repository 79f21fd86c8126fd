#pragma once

// Draws the tape signal piece by piece. A 0 bit is one cycle of 1200 Hz, a 1 bit two cycles
// of 2400 Hz; a byte is a frame of a 0 start bit, eight data bits least significant first
// and a 1 stop bit. Time runs on continuously (fractional sample positions), so cycle
// lengths at rates that are not multiples of 2400 Hz come out as a mixture of the two
// nearest whole lengths and never drift. With wow or flutter, a cycle spans a fixed
// length of tape, and each sample shows the tape where the speed's integral puts it.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "synth/dropouts.h"
#include "synth/gaussian_noise.h"
#include "synth/lowpass.h"
#include "synth/signal_options.h"
#include "synth/speed_profile.h"
#include "synth/tape_layout.h"

namespace synth {

class Renderer {
public:
    // Starts an empty recording; throws std::invalid_argument when o is out of range.
    explicit Renderer(const SignalOptions& o);

    // Appends this many seconds at the DC level (plus noise).
    void silence(double seconds);
    // Appends this many cycles of 2400 Hz carrier (reads as 1 bits).
    void carrier(int cycles);
    // Appends one cycle of this frequency (at the nominal speed), of any length.
    void cycle(double frequency);
    // Appends one bit, at the rate set_baud set (1200 until then).
    void bit(bool one);
    // Bits from now on at baud: 1200, or 300 (each bit four times as long).
    void set_baud(int baud);
    // Appends one byte as a ten-bit frame.
    void frame(uint8_t byte);
    // Appends each byte as a frame, back to back.
    void bytes(std::span<const uint8_t> data);
    // Appends carrier_cycles_before cycles of carrier, then the block's bytes.
    void block(const Block& b, int carrier_cycles_before);

    // Where the recording has got to (the end of the last piece), in seconds.
    double seconds() const { return time_ / o_.sample_rate; }
    // The samples so far, each in [-1, 1].
    const std::vector<float>& samples() const { return samples_; }
    // Hands over the samples, leaving the recording empty.
    std::vector<float> take();

private:
    int cells_per_bit_ = 1;  // cycles of 1200 Hz a 0 bit takes: 1 at 1200 baud, 4 at 300
    // A stretch of recording: a tone cycle or silence.
    struct Piece {
        double start, end;  // in samples of the recording
        double length;      // of a tone cycle: in samples, or with a varying speed in samples of tape
        double tape_start;  // with a varying speed: where on the tape it starts, in samples
        bool tone;
    };

    void span_of(double length, bool tone);
    void add(const Piece& p);
    // The tone's waveform at position n (in samples) of piece p.
    double wave_at(const Piece& p, double n) const;
    // The same at any recent position, from the pieces remembered.
    double wave_at(double n) const;
    void push(double wave);

    SignalOptions o_;
    SpeedProfile profile_;
    GaussianNoise noise_;
    Dropouts dropouts_;
    std::optional<LowPass> lowpass_;
    std::optional<OnePole> pole_;
    std::vector<float> samples_;
    double time_ = 0.0;         // where the next piece starts, in samples
    double tape_ = 0.0;         // with a varying speed: where on the tape, in samples
    double delay_;              // of the second head, in samples
    std::deque<Piece> pieces_;  // back far enough for the second head
};

}  // namespace synth
