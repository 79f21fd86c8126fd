/*
 * Builds the tests' tapes with the synthesiser and draws signals bit by bit. TestTape keeps a
 * tape's blocks and signal options; every recorded form goes through wave(), which renders those
 * blocks, and the raw, signed and WAV forms convert that rendering. DrawnSignal feeds its Renderer
 * one bit, cycle or silence at a time while keeping each bit as a character, so bits() and
 * samples() describe the same drawing.
 */
#include "tests/support/tape_maker.h"

#include "synth/raw_writer.h"
#include "synth/render_tape.h"

namespace {
// The low tone of a 0 bit.
constexpr double kZeroBitHz = 1200;
}  // namespace

std::vector<std::vector<uint8_t>> TestTape::block_bytes() const
{
    std::vector<std::vector<uint8_t>> all;
    for (const synth::Block& b : blocks)
        all.push_back(b.bytes);
    return all;
}

std::vector<float> TestTape::wave() const
{
    return synth::render_tape(blocks, signal);
}

std::vector<int8_t> TestTape::signed_samples() const
{
    // The signed raw bytes are copied one by one into int8_t, so a byte above 127 comes out
    // negative, e.g. 0xF0 as -16.
    const std::vector<uint8_t> bytes = raw(true);
    return std::vector<int8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> TestTape::raw(bool is_signed) const
{
    return synth::to_raw_bytes(wave(), is_signed);
}

std::vector<uint8_t> TestTape::wav(synth::WavOptions wav) const
{
    // The rate is always set from the signal, so any sample_rate the caller put in wav is
    // overwritten; the other layout options pass through.
    wav.sample_rate = signal.sample_rate;
    return synth::to_wav_bytes(this->wave(), wav);
}

std::vector<uint8_t> stepped_data(size_t length, int step)
{
    std::vector<uint8_t> data(length);
    // The product wraps modulo 256: with step 7, byte 37 is 259, stored as 3.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * static_cast<size_t>(step));
    return data;
}

TestTape small_tape(int rate)
{
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    TestTape tape;
    tape.blocks = synth::layout_tape({{"FAULT", 0x1900, 0x8023, data}, {"NEXT", 0, 0, {9, 8, 7}}});
    tape.signal.sample_rate = rate;
    tape.signal.phase_degrees = 180;  // cycles from one downward crossing to the next: both measurers read it
    tape.signal.first_carrier_cycles = 600;
    return tape;
}

TestTape capture_tape(int rate)
{
    synth::TapeFile first;
    first.name = "ALPHA";
    for (int i = 0; i < 300; ++i)
        first.data.push_back(static_cast<uint8_t>(i * 7 + 3));
    synth::TapeFile second;
    second.name = "BETA";
    const char text[] = "a second file on the tape";
    second.data.assign(text, text + sizeof text - 1);

    TestTape tape;
    tape.blocks = synth::layout_tape({first, second});
    tape.signal.sample_rate = rate;
    // Shorter tones than a real tape, so that a test in real time stays short.
    tape.signal.first_carrier_cycles = 1200;
    tape.signal.tail_carrier_cycles = 600;
    tape.signal.gap_seconds = 0.3;
    return tape;
}

DrawnSignal::DrawnSignal(const synth::SignalOptions& signal) : signal_(signal), renderer_(signal) {}

DrawnSignal DrawnSignal::square(int period)
{
    synth::SignalOptions signal;
    // The rate is chosen so that one cycle of the 0-bit tone spans exactly period samples: period
    // 8 gives 8 × 1200 = 9600 samples a second.
    signal.sample_rate = static_cast<int>(period * kZeroBitHz);
    signal.shape = synth::Shape::Square;
    signal.phase_degrees = 180;  // the lower half first
    // A level of 50 out of a full scale of 127.
    signal.amplitude = 50.0 / 127;
    return DrawnSignal(signal);
}

void DrawnSignal::carrier(int bits)
{
    for (int i = 0; i < bits; ++i)
        bit(true);
}

void DrawnSignal::bit(bool one)
{
    // The bit is recorded before it is rendered; cycle() and silence() go only to the renderer,
    // which is why bits() leaves them out.
    bits_ += one ? '1' : '0';
    renderer_.bit(one);
}

void DrawnSignal::frame(uint8_t byte, bool start, bool stop)
{
    bit(start);
    for (int i = 0; i < 8; ++i)
        bit(byte >> i & 1);
    bit(stop);
}

void DrawnSignal::cycle(double samples)
{
    // The renderer takes a frequency, so a length in samples is turned into one: 8 samples at 9600
    // Hz is a 1200 Hz cycle.
    renderer_.cycle(signal_.sample_rate / samples);
}

void DrawnSignal::silence(int samples)
{
    // Silence is given in seconds: 4800 samples at 9600 Hz is 0.5 s.
    renderer_.silence(static_cast<double>(samples) / signal_.sample_rate);
}

std::vector<int8_t> DrawnSignal::samples() const
{
    const std::vector<uint8_t> bytes = synth::to_raw_bytes(renderer_.samples(), true);
    return std::vector<int8_t>(bytes.begin(), bytes.end());
}
