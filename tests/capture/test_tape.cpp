/*
 * Builds the capture tests' tape: two files are laid out into blocks by synth::layout_tape,
 * rendered to a signal and then to 8-bit samples. Each block's bytes are kept beside the samples,
 * so a test can compare what a capture decodes against them.
 */
#include "tests/capture/test_tape.h"

#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/tape_layout.h"

TestTape make_test_tape(int rate, bool square_waves, double noise, std::optional<double> amplitude)
{
    synth::TapeFile first;
    first.name = "ALPHA";
    // 300 bytes of a fixed pattern; the cast wraps i * 7 + 3 modulo 256, so i = 40 gives 283,
    // stored as 27.
    for (int i = 0; i < 300; ++i)
        first.data.push_back(static_cast<uint8_t>(i * 7 + 3));
    synth::TapeFile second;
    second.name = "BETA";
    const char text[] = "a second file on the tape";
    // sizeof text - 1 leaves out the terminating NUL.
    second.data.assign(text, text + sizeof text - 1);

    const std::vector<synth::Block> blocks = synth::layout_tape({first, second});
    synth::SignalOptions signal;
    signal.sample_rate = rate;
    signal.shape = square_waves ? synth::Shape::Square : synth::Shape::Sine;
    if (amplitude)
        signal.amplitude = *amplitude;
    // Shorter tones than a real tape, so that a test in real time stays short.
    signal.first_carrier_cycles = 1200;
    signal.tail_carrier_cycles = 600;
    signal.gap_seconds = 0.3;
    signal.noise = noise;

    TestTape tape;
    for (const synth::Block& b : blocks)
        tape.blocks.push_back(b.bytes);
    tape.samples = synth::to_raw_bytes(synth::render_tape(blocks, signal), false);
    return tape;
}
