#include "synth/render_tape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "synth/block_faults.h"
#include "synth/renderer.h"
#include "tests/test_decoder.h"

namespace {

std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 13 + 1);
    return v;
}

// Two files: three blocks, then one. Every carrier length differs, so a mix-up shows.
std::vector<synth::Block> two_files()
{
    return synth::layout_tape({{"FIRST", 0x1900, 0x8023, counting(600)}, {"SECOND", 0, 0, counting(40)}});
}

synth::SignalOptions distinct_lengths()
{
    synth::SignalOptions o;
    o.sample_rate = 22050;
    o.first_carrier_cycles = 500;
    o.carrier_cycles = 130;
    o.tail_carrier_cycles = 170;
    o.gap_seconds = 0.3;
    o.lead_silence_seconds = 0.2;
    o.trail_silence_seconds = 0.05;
    return o;
}

// Lengths of the runs of at least min samples equal to level, in order.
std::vector<size_t> flat_runs(const std::vector<float>& s, float level, size_t min)
{
    std::vector<size_t> runs;
    size_t run = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && s[i] == level) {
            ++run;
            continue;
        }
        if (run >= min)
            runs.push_back(run);
        run = 0;
    }
    return runs;
}

// Checks runs against seconds of silence; a sine cycle may begin or end on a sample at the
// DC level itself, so a run may be one sample longer.
void expect_silences(const std::vector<float>& s, int rate, const std::vector<double>& seconds)
{
    const std::vector<size_t> runs = flat_runs(s, 0.0f, 100);
    ASSERT_EQ(runs.size(), seconds.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(runs[i]), seconds[i] * rate, 1.0) << "silence " << i;
    }
}

TEST(RenderTape, CarrierAndSilenceGoWhereTheRulesPutThem)
{
    const std::vector<synth::Block> blocks = two_files();
    const synth::SignalOptions o = distinct_lengths();
    const std::vector<float> s = synth::render_tape(blocks, o);
    const std::vector<synth_test::Segment> segments = synth_test::decode_tape(s, o.sample_rate);

    ASSERT_EQ(segments.size(), blocks.size());
    struct Expect {
        int before;
        int after;  // -1: another block follows at once
    };
    const Expect expect[] = {
        {500, -1},   // first block of a file: long lead carrier
        {130, -1},   // following blocks: short carrier
        {130, 170},  // last block of the file: tail carrier
        {500, 170},  // next file starts afresh after the gap
    };
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].bytes, blocks[i].bytes);
        EXPECT_NEAR(segments[i].carrier_before, expect[i].before, 1);
        if (expect[i].after >= 0) {
            EXPECT_NEAR(segments[i].carrier_after, expect[i].after, 1);
        }
    }

    // Lead silence, the gap between the files, trail silence; and the recording ends on it.
    expect_silences(s, o.sample_rate, {0.2, 0.3, 0.05});
    EXPECT_EQ(s.back(), 0.0f);
}

// Playing the tape again from block 1 of the first file: the repeat of a block that is not
// block 0 gets the short carrier; a dropped last block still leaves a gap before the next file.
TEST(RenderTape, RepeatsAndDropsKeepTheCarrierRules)
{
    std::vector<synth::Block> blocks = two_files();
    synth::drop_block(blocks, 2);        // FIRST 0, FIRST 1, SECOND 0
    synth::repeat_blocks(blocks, 1, 3);  // ..., FIRST 1, SECOND 0
    synth::SignalOptions o = distinct_lengths();
    o.lead_silence_seconds = 0.0;
    const std::vector<float> s = synth::render_tape(blocks, o);
    const std::vector<synth_test::Segment> segments = synth_test::decode_tape(s, o.sample_rate);

    ASSERT_EQ(segments.size(), blocks.size());
    const int before[] = {500, 130, 500, 130, 500};
    for (size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(segments[i].bytes, blocks[i].bytes);
        EXPECT_NEAR(segments[i].carrier_before, before[i], 1);
    }
    // A gap before each SECOND (the FIRST before it has no last block) and one after the
    // first SECOND, then the trail.
    expect_silences(s, o.sample_rate, {0.3, 0.3, 0.3, 0.05});
}

// A cut recording is the start of the whole one, ending right after the last byte asked for.
TEST(RenderTape, CutEndsTheRecordingInsideABlock)
{
    const std::vector<synth::Block> blocks = two_files();
    synth::SignalOptions o = distinct_lengths();
    o.noise = 0.01;  // the cut must not disturb the noise sequence either
    const std::vector<float> whole = synth::render_tape(blocks, o);
    o.cut_block = 1;
    o.cut_bytes = 5;
    const std::vector<float> cut = synth::render_tape(blocks, o);

    ASSERT_LT(cut.size(), whole.size());
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), whole.begin()));

    synth::Renderer r(o);
    r.silence(o.lead_silence_seconds);
    r.block(blocks[0], o.first_carrier_cycles);
    r.carrier(o.carrier_cycles);
    r.bytes(std::span<const uint8_t>(blocks[1].bytes).first(5));
    EXPECT_EQ(cut.size(), r.samples().size());

    const std::vector<synth_test::Segment> segments = synth_test::decode_tape(cut, o.sample_rate);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].bytes, blocks[0].bytes);
    EXPECT_EQ(segments[1].bytes, std::vector<uint8_t>(blocks[1].bytes.begin(), blocks[1].bytes.begin() + 5));
}

TEST(RenderTape, CutThatDoesNotFitThrows)
{
    const std::vector<synth::Block> blocks = two_files();
    struct Case {
        int block;
        size_t bytes;
    };
    const Case cases[] = {
        {4, 0},                           // no such block
        {3, blocks[3].bytes.size() + 1},  // more bytes than the block has
    };
    for (const Case& c : cases) {
        synth::SignalOptions o = distinct_lengths();
        o.cut_block = c.block;
        o.cut_bytes = c.bytes;
        EXPECT_THROW(synth::render_tape(blocks, o), std::invalid_argument) << c.block;
    }
    synth::SignalOptions o = distinct_lengths();
    o.cut_block = 3;
    o.cut_bytes = blocks[3].bytes.size();  // a cut right at the block's end is fine
    EXPECT_NO_THROW(synth::render_tape(blocks, o));
}

}  // namespace
