#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "synth/renderer.h"
#include "synth/signal_options.h"
#include "synth/tape_layout.h"
#include "synth/wav_writer.h"

// The tests' tapes, made with the synthesiser: the blocks of a tape and the
// signal that records them, rendered as samples, a raw file or a WAV file;
// and signals drawn bit by bit, for the measures and the frame reader.

// A tape's blocks and how they are recorded.
struct TestTape {
    std::vector<synth::Block> blocks;
    synth::SignalOptions signal;

    // Each block's bytes as recorded, sync byte first.
    std::vector<std::vector<uint8_t>> block_bytes() const;
    // The recording, each sample nominally in [-1, 1].
    std::vector<float> wave() const;
    // The recording as signed 8-bit samples, as a raw file of it hands them out.
    std::vector<int8_t> signed_samples() const;
    // The recording as a raw file of 8-bit samples, unsigned unless asked.
    std::vector<uint8_t> raw(bool is_signed = false) const;
    // The recording as a WAV file laid out as wav says, at the signal's rate.
    std::vector<uint8_t> wav(synth::WavOptions wav = {}) const;
};

// length bytes of file data, byte i holding i * step (mod 256).
std::vector<uint8_t> stepped_data(size_t length, int step);
// Two files at rate, for runs of the built program: FAULT (two blocks), then
// NEXT (one), in cycles that both the peak and the sign measurer read.
TestTape small_tape(int rate = 22050);
// Two files at rate, for the capture tests, which run in real time: ALPHA (a
// full block and a short last one), then BETA (one), about 5.6 s.
TestTape capture_tape(int rate);

// A signal drawn bit by bit: frames with any start and stop bit, cycles of any
// length, and the bits as they went onto the tape.
class DrawnSignal {
public:
    // Draws with signal's rate, shape, level, speed and noise.
    explicit DrawnSignal(const synth::SignalOptions& signal);
    // Square cycles of exactly period samples for a 0 bit, half below the line
    // then half above, for the sign measurer with that period supplied.
    static DrawnSignal square(int period = 8);

    // Appends bits 1 bits of carrier.
    void carrier(int bits);
    // Appends one bit.
    void bit(bool one);
    // Appends a frame: start bit, eight data bits least significant first, stop bit.
    void frame(uint8_t byte, bool start = false, bool stop = true);
    // Appends one cycle this many samples long (at the nominal speed).
    void cycle(double samples);
    // Appends this many samples of silence.
    void silence(int samples);

    // The bits drawn, '0' and '1', silence and odd cycles left out.
    const std::string& bits() const { return bits_; }
    // The signal as signed 8-bit samples.
    std::vector<int8_t> samples() const;

private:
    synth::SignalOptions signal_;
    synth::Renderer renderer_;
    std::string bits_;
};
