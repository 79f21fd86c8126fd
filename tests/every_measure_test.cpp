// Every measure at once (-l a): what it reads, place by place, whatever the
// pieces the samples come in; and, with every measure alone, the last block
// of a recording that runs straight into silence or into the end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "tests/support/case_names.h"
#include "tests/support/tape_maker.h"
#include "tests/tape_fixture.h"

namespace {

using synth::Block;

std::vector<uint8_t> content(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

// GAME: three blocks; INTRO: one.
std::vector<Block> two_files()
{
    return synth::layout_tape({{"GAME", 0x1900, 0x8023, content(600, 1)}, {"INTRO", 0x0E00, 0x0E00, content(100, 2)}});
}

synth::SignalOptions at(int rate)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.first_carrier_cycles = 1200;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: the peak and sign measures read it
    o.gap_seconds = 0.2;
    return o;
}

std::string found_lines(const std::string& out)
{
    std::string found;
    size_t start = 0;
    while (start < out.size()) {
        const size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end - start);
        if (line.rfind("Found : ", 0) == 0)
            found += line + "\n";
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return found;
}

TEST(EveryMeasure, ACleanRecordingGivesWhatThePeakMeasureGives)
{
    const std::vector<Block> blocks = two_files();
    for (int rate : {11025, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const std::vector<int8_t> samples = TestTape{blocks, at(rate)}.signed_samples();
        const Conversion peak = convert_samples(samples, rate);
        const Conversion every = convert_samples(samples, rate, {.every_measure = true});
        ASSERT_TRUE(peak.image);
        EXPECT_EQ(found_lines(peak.out), found_lines(every.out));
        EXPECT_EQ(peak.chunks, every.chunks) << describe(every.chunks);
        EXPECT_EQ(std::count(every.out.begin(), every.out.end(), '\n'), 6) << every.out;
    }
}

TEST(EveryMeasure, ReadsTheSameWhateverThePiecesTheSamplesComeIn)
{
    // Hiss that each measure reads differently, and a block damaged on the tape.
    std::vector<Block> blocks = two_files();
    synth::corrupt_byte(blocks[1], 60);
    synth::SignalOptions o = at(22050);
    o.noise = 0.09;
    o.seed = 4;
    const std::vector<int8_t> samples = TestTape{blocks, o}.signed_samples();
    const Conversion whole = convert_samples(samples, 22050, {.every_measure = true});
    ASSERT_TRUE(whole.image);
    EXPECT_NE(whole.out.find("Data?"), std::string::npos) << whole.out;
    for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}}) {
        SCOPED_TRACE(piece);
        const Conversion pieces = convert_samples(samples, 22050, {.every_measure = true, .piece = piece});
        EXPECT_EQ(pieces.out, whole.out);
        EXPECT_EQ(pieces.chunks, whole.chunks);
    }
}

struct Measure {
    const char* what;
    ConversionOptions options;
};
CASSORA_PRINT_ROW_AS_WHAT(Measure)

const Measure kMeasures[] = {
    {"peak", {}},
    {"sign", {.sign_measurer = true}},
    {"filtered", {.filtered_measurer = true}},
    {"every measure", {.every_measure = true}},
};

class LastBlock : public ::testing::TestWithParam<Measure> {};

// The last block of the tape, with nothing but what is named after its data CRC.
TEST_P(LastBlock, IsReadWholeWhateverFollowsIt)
{
    struct Tail {
        const char* what;
        int carrier_cycles;
        double silence_seconds;
    } tails[] = {
        {"silence at once", 0, 0.5},
        {"five cycles of carrier, then silence", 5, 0.5},
        {"the end of the recording 1 ms after it", 0, 0.001},
        {"the end of the recording at once", 0, 0},
    };
    const std::vector<Block> blocks = two_files();
    for (int rate : {22050, 44100, 48000}) {
        for (const Tail& t : tails) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << t.what);
            synth::SignalOptions o = at(rate);
            o.tail_carrier_cycles = t.carrier_cycles;
            o.trail_silence_seconds = t.silence_seconds;
            const Conversion got = convert_samples(TestTape{blocks, o}.signed_samples(), rate, GetParam().options);
            ExpectedTape want;
            want.new_file(blocks[0], true).next_block(blocks[1]).next_block(blocks[2]);
            want.new_file(blocks[3], false);
            EXPECT_EQ(found_lines(got.out), found_lines(want.out)) << got.out;
            EXPECT_EQ(got.out.find("Data?"), std::string::npos) << got.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LastBlock, ::testing::ValuesIn(kMeasures), NamedByWhat());

}  // namespace
