// Rendered tapes decode back, by the tests' own decoder, to exactly the blocks laid out,
// over the rates, shapes, polarities and distortions that recordings come in.

#include <gtest/gtest.h>

#include "synth/render_tape.h"
#include "synth/tape_layout.h"
#include "tests/test_decoder.h"

namespace {

// Lays out a two-file tape: a 300-byte file, which needs more than one block, and an empty
// one-letter file, which still makes a block.
std::vector<synth::Block> sample_tape()
{
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);  // every value
    return synth::layout_tape({{"HELLO", 0x1900, 0x8023, data}, {"E", 0, 0, {}}});
}

TEST(RoundTrip, EveryBlockComesBackByteForByte)
{
    struct Condition {
        const char* what;
        double dc, speed, noise;
    };
    // Each condition sets a DC offset, a tape speed factor and a noise level. The last one
    // combines all three.
    const Condition conditions[] = {
        {"clean", 0.0, 1.0, 0.0},          {"dc above", 0.25, 1.0, 0.0},  {"dc below", -0.3, 1.0, 0.0},
        {"slow tape", 0.0, 0.95, 0.0},     {"fast tape", 0.0, 1.05, 0.0}, {"light noise", 0.0, 1.0, 0.03},
        {"all at once", -0.2, 1.05, 0.02},
    };
    const int rates[] = {11025, 22050, 44100, 48000};
    const std::vector<synth::Block> blocks = sample_tape();

    for (int rate : rates) {
        for (synth::Shape shape : {synth::Shape::Sine, synth::Shape::Square}) {
            for (bool invert : {false, true}) {
                for (const Condition& c : conditions) {
                    SCOPED_TRACE(testing::Message()
                                 << rate << " Hz " << (shape == synth::Shape::Sine ? "sine" : "square")
                                 << (invert ? " inverted " : " ") << c.what);
                    synth::SignalOptions o;
                    o.sample_rate = rate;
                    o.shape = shape;
                    o.invert = invert;
                    o.dc_offset = c.dc;
                    o.speed = c.speed;
                    o.noise = c.noise;
                    // Short carrier runs and gaps keep each of the 4 × 2 × 2 × 7 = 112 renders
                    // small.
                    o.first_carrier_cycles = 300;
                    o.carrier_cycles = 60;
                    o.tail_carrier_cycles = 60;
                    o.gap_seconds = 0.1;
                    const std::vector<synth_test::Segment> segments =
                        synth_test::decode_tape(synth::render_tape(blocks, o), rate);
                    // The decoder must find exactly one segment per block, so any merged, split or
                    // missed block fails here before the bytes are compared.
                    ASSERT_EQ(segments.size(), blocks.size());
                    for (size_t i = 0; i < blocks.size(); ++i) {
                        ASSERT_EQ(segments[i].bytes, blocks[i].bytes) << "block " << i;
                    }
                }
            }
        }
    }
}

}  // namespace
