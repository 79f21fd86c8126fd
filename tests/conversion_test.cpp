/*
 * Tests that convert_samples turns tape audio into the expected terminal text and chunk list. Most
 * tests lay out blocks with synth::layout_tape, change their order or spoil them (dropped,
 * repeated, corrupted or cut), render them to signed samples through TestTape and compare the
 * Conversion with an ExpectedTape. The ExpectedTape is built by chaining new_file, next_block,
 * skipped and line, and ends with closing. Where the terminal lines and the image differ, a second
 * ExpectedTape builds the chunks alone and is copied into want.chunks. The last test draws its
 * signal by hand with DrawnSignal instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "tape/chunk_writer.h"
#include "tests/tape_fixture.h"

namespace {

using synth::Block;

// Makes repeatable bytes from a linear congruential step, so equal seeds give equal blocks. Each
// byte is bits 16 to 23 of the new state. For seed 1 the state becomes 1103527590; shifted right
// by 16 that is 16838, whose low byte is 198.
std::vector<uint8_t> content(size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the product may overflow without harm.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

// GAME: three blocks; INTRO: one; DATA: two.
std::vector<Block> three_files()
{
    // Indexes used by the tests below: GAME is blocks 0 to 2, INTRO is block 3, DATA is blocks 4
    // and 5.
    return synth::layout_tape({{"GAME", 0x1900, 0x8023, content(600, 1)},
                               {"INTRO", 0x0E00, 0x0E00, content(100, 2)},
                               {"DATA", 0x3000, 0x3000, content(300, 3)}});
}

// Signal settings shared by every synthesized tape; tests change single fields on a copy.
synth::SignalOptions at(int rate)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.first_carrier_cycles = 1200;  // shorter than a real tape: the tests stay quick
    o.phase_degrees = 180;          // cycles from one downward crossing to the next: both measurers read it
    o.gap_seconds = 0.2;
    return o;
}

// Compares the terminal text and the chunk list separately. On a chunk mismatch, both lists are
// printed through describe so the difference can be read.
void expect_same(const Conversion& got, const ExpectedTape& want)
{
    EXPECT_EQ(got.out, want.out);
    EXPECT_EQ(got.chunks, want.chunks) << "got:\n" << describe(got.chunks) << "want:\n" << describe(want.chunks);
}

// Expected result when each block is read once, in order. Only the first file gets true. DATA, the
// last file, has two blocks, so the tape closes with kTone600. OneBlockFileLastClosesWithItsLeadin
// shows that a one-block last file closes with its lead-in tone instead.
ExpectedTape clean_three_files(const std::vector<Block>& b, int32_t leadin = kLeadinWithDummyByte)
{
    ExpectedTape want;
    want.new_file(b[0], true, leadin).next_block(b[1]).next_block(b[2]);
    want.new_file(b[3], false, leadin);
    want.new_file(b[4], false, leadin).next_block(b[5]);
    return want.closing(kTone600);
}

// The same blocks are rendered anew at each rate. SCOPED_TRACE names the rate of any failing
// comparison.
TEST(Conversion, CleanTapeAtEveryRate)
{
    const std::vector<Block> blocks = three_files();
    for (int rate : {11025, 22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        expect_same(convert_samples(TestTape{blocks, at(rate)}.signed_samples(), rate), clean_three_files(blocks));
    }
}

// One rendering at 44100 Hz is decoded under each option set, so any difference comes from the
// decoder choice alone. Supplied bit periods are in samples.
TEST(Conversion, EveryDecoderChoiceReadsACleanTape)
{
    const std::vector<Block> blocks = three_files();
    const std::vector<int8_t> samples = TestTape{blocks, at(44100)}.signed_samples();
    struct Case {
        const char* what;
        ConversionOptions options;
    } cases[] = {
        {"sign measurer", {.sign_measurer = true}},
        {"calibrated by sample", {.calibration_mode = 1}},
        {"bit period supplied", {.calibration_mode = 2, .bit_period = 36}},
        {"sign measurer, supplied 37", {.calibration_mode = 2, .bit_period = 37, .sign_measurer = true}},
        {"filtered measurer", {.filtered_measurer = true}},
        {"filtered measurer, calibrated by sample", {.calibration_mode = 1, .filtered_measurer = true}},
        {"filtered measurer, supplied 37", {.calibration_mode = 2, .bit_period = 37, .filtered_measurer = true}},
    };
    // Each case must give exactly the clean result, text included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_same(convert_samples(samples, 44100, c.options), clean_three_files(blocks));
    }
}

TEST(Conversion, FilteredMeasureReadsACleanTapeAtEveryRate)
{
    const std::vector<Block> blocks = three_files();
    for (int rate : {11025, 22050, 44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        expect_same(convert_samples(TestTape{blocks, at(rate)}.signed_samples(), rate, {.filtered_measurer = true}),
                    clean_three_files(blocks));
    }
}

// Blocks that passed both CRC checks, written or not.
int blocks_found(const Conversion& c)
{
    int found = 0;
    // The search resumes one past the last match, so each "Found : " is counted once and the loop
    // ends at npos.
    for (size_t at = c.out.find("Found : "); at != std::string::npos; at = c.out.find("Found : ", at + 1))
        ++found;
    return found;
}

TEST(Conversion, FilteredMeasureReadsThroughNoiseThatDefeatsTheSignMeasure)
{
    // At 22050 Hz, with a tone of 0.6 of full scale, the sign measure reads
    // fewer than one block in ten from a noise level of about 0.07 up, and the
    // filtered measure every block up to about 0.27 (see bench/measure_bench):
    // twice the first leaves a wide margin on both sides.
    const std::vector<Block> blocks = synth::layout_tape({{"HISS", 0x1900, 0x8023, content(700, 7)}});
    // HISS's 700 bytes lay out as three blocks, as the chain of one new_file and two next_block
    // shows.
    ExpectedTape want;
    want.new_file(blocks[0], true).next_block(blocks[1]).next_block(blocks[2]).closing(kTone600);
    // Two seeds give two independent noise patterns over the same blocks and options.
    for (uint64_t seed : {1, 2}) {
        SCOPED_TRACE(seed);
        synth::SignalOptions o = at(22050);
        o.amplitude = 0.6;
        o.noise = 0.14;
        o.seed = seed;
        const std::vector<int8_t> samples = TestTape{blocks, o}.signed_samples();
        // The sign measurer must find no block at all, not merely fewer.
        EXPECT_EQ(blocks_found(convert_samples(samples, 22050, {.sign_measurer = true})), 0);
        // The same samples must give the full clean result under the filtered measurer.
        expect_same(convert_samples(samples, 22050, {.filtered_measurer = true}), want);
    }
}

TEST(Conversion, FilteredMeasureReadsWornRecordings)
{
    const std::vector<Block> blocks = three_files();
    struct Case {
        const char* what;
        int rate;
        // Captureless lambdas convert to this plain function pointer, so the table needs no
        // std::function.
        void (*spoil)(synth::SignalOptions&);
    } cases[] = {
        {"mains hum nearly as strong as the tone", 44100,
         [](synth::SignalOptions& o) {
             o.amplitude = 0.45;
             o.hum = 0.4;
         }},
        {"hum of 60 Hz", 22050,
         [](synth::SignalOptions& o) {
             o.amplitude = 0.45;
             o.hum = 0.4;
             o.hum_hz = 60;
         }},
        {"an offset of most of the tone", 48000,
         [](synth::SignalOptions& o) {
             o.amplitude = 0.5;
             o.dc_offset = 0.4;
         }},
        {"fading to a tenth", 44100,
         [](synth::SignalOptions& o) {
             o.fade_depth = 0.9;
             o.fade_hz = 3;
         }},
        {"clipped to a third", 22050,
         [](synth::SignalOptions& o) {
             o.amplitude = 0.9;
             o.clip = 0.3;
         }},
        {"treble lost above 2.5 kHz", 44100, [](synth::SignalOptions& o) { o.lowpass_hz = 2500; }},
        {"tape 6 % fast", 96000, [](synth::SignalOptions& o) { o.speed = 1.06; }},
        {"tape 6 % slow", 11025, [](synth::SignalOptions& o) { o.speed = 0.94; }},
        {"all at once, with hiss", 44100,
         [](synth::SignalOptions& o) {
             o.amplitude = 0.4;
             o.hum = 0.2;
             o.dc_offset = 0.1;
             o.fade_depth = 0.5;
             o.lowpass_hz = 3000;
             o.clip = 0.5;
             o.speed = 0.97;
             o.noise = 0.05;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synth::SignalOptions o = at(c.rate);
        // The spoiling is applied on top of at(c.rate), so it only adds to or overrides the shared
        // settings.
        c.spoil(o);
        expect_same(convert_samples(TestTape{blocks, o}.signed_samples(), c.rate, {.filtered_measurer = true}),
                    clean_three_files(blocks));
    }
}

TEST(Conversion, LongLeadin)
{
    const std::vector<Block> blocks = three_files();
    // The style goes both to the converter and to the expectation; kLeadinLong must appear in
    // every lead-in chunk.
    expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050, {.leadin_style = kLeadinLong}),
                clean_three_files(blocks, kLeadinLong));
}

TEST(Conversion, OneBlockFileLastClosesWithItsLeadin)
{
    const std::vector<Block> blocks = synth::layout_tape({{"ONE", 0, 0, content(10, 4)}});
    for (int32_t style : {kLeadinWithDummyByte, kLeadinLong}) {
        ExpectedTape want;
        // With a single one-block file, the closing tone follows the lead-in style: kTone5000 for
        // long, kTone1500 for the dummy-byte style.
        want.new_file(blocks[0], true, style).closing(style == kLeadinLong ? kTone5000 : kTone1500);
        expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050, {.leadin_style = style}),
                    want);
    }
}

// The lines follow a single pass, which waits for a block it missed; the
// image takes every block read whole all the same, in tape order.
TEST(Conversion, RecordingStartsInTheMiddleOfAFile)
{
    std::vector<Block> blocks = three_files();
    // After the erase, blocks[0] and blocks[1] are GAME 01 and 02, blocks[2] is INTRO and
    // blocks[3] and blocks[4] are DATA.
    blocks.erase(blocks.begin());  // GAME 00 never recorded
    ExpectedTape want;
    // No file start has been seen, so both GAME blocks are reported against "(new file) 00" and
    // the lines skip them.
    want.skipped(blocks[0], "(new file) 00").skipped(blocks[1], "(new file) 00");
    want.new_file(blocks[2], true).new_file(blocks[3], false).next_block(blocks[4]).closing(kTone600);
    ExpectedTape image;  // GAME starts at its first block read
    // In the image, GAME 01 opens the tape as the first file, with true.
    image.new_file(blocks[0], true).next_block(blocks[1]).new_file(blocks[2], false);
    image.new_file(blocks[3], false).next_block(blocks[4]).closing(kTone600);
    // Only the chunks are replaced; want.out keeps the terminal lines built above.
    want.chunks = image.chunks;
    expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050), want);
}

TEST(Conversion, MissedBlockNeverPlayedAgainKeepsNothingElseOut)
{
    std::vector<Block> blocks = three_files();
    // Indexes shift down by one: GAME 02 becomes blocks[1], and DATA 01 becomes blocks[4].
    synth::drop_block(blocks, 1);  // GAME 01
    ExpectedTape want;
    want.new_file(blocks[0], true);
    for (size_t i = 1; i < blocks.size(); ++i)
        want.skipped(blocks[i], padded("GAME") + " 01");
    ExpectedTape image;  // GAME 01 leaves no chunk: GAME 02 follows GAME 00 as if it had been there
    image.new_file(blocks[0], true).next_block(blocks[1]).new_file(blocks[2], false);
    image.new_file(blocks[3], false).next_block(blocks[4]).closing(kTone600);
    want.chunks = image.chunks;
    expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050), want);
}

TEST(Conversion, MissedBlockTakenWhenPlayedAgain)
{
    const std::vector<Block> all = three_files();
    // GAME 00, GAME 02 (01 missed), then the tape is played again from GAME 01.
    std::vector<Block> blocks{all[0], all[2], all[1], all[2], all[3]};
    ExpectedTape want;
    want.new_file(all[0], true).skipped(all[2], padded("GAME") + " 01");
    // INTRO is the one-block last file here, so the closing tone is kTone1500.
    want.next_block(all[1]).next_block(all[2]).new_file(all[3], false).closing(kTone1500);
    expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050), want);
}

TEST(Conversion, FilePlayedTwiceIsWrittenTwice)
{
    std::vector<Block> blocks = synth::layout_tape({{"TWICE", 0, 0, content(300, 5)}});
    // The expectation treats blocks[2] and blocks[3] as the second playing of blocks 0 and 1; each
    // playing becomes its own file.
    synth::repeat_blocks(blocks, 0, 2);
    ExpectedTape want;
    want.new_file(blocks[0], true).next_block(blocks[1]);
    want.new_file(blocks[2], false).next_block(blocks[3]).closing(kTone600);
    expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050), want);
}

TEST(Conversion, BadBlocksAndTheBeep)
{
    const std::vector<Block> all = three_files();
    Block bad = all[1];
    // Ten bytes from the end still falls inside the data, so only the data CRC fails.
    synth::corrupt_byte(bad, bad.bytes.size() - 10);  // a data byte: the data CRC fails
    // GAME 00, GAME 01 damaged twice, then good, then GAME 02 damaged after an accepted block.
    Block bad2 = all[2];
    synth::corrupt_byte(bad2, 30);
    std::vector<Block> blocks{all[0], bad, bad, all[1], bad2, all[2]};
    for (bool beep : {false, true}) {
        SCOPED_TRACE(beep);
        const std::string bell = beep ? "\a" : "";
        ExpectedTape want;
        want.new_file(all[0], true);
        // The bell sounds on the first failure only; the same block failing again prints without
        // it.
        want.line("GAME 01 Data?" + bell).line("GAME 01 Data?");
        want.next_block(all[1]);
        // Accepting GAME 01 rearms the bell, so GAME 02's failure rings.
        want.line("GAME 02 Data?" + bell);
        want.next_block(all[2]).closing(kTone600);
        expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050, {.beep = beep}), want);
    }
}

TEST(Conversion, GoodBlockNotAcceptedDisarmsTheBeep)
{
    const std::vector<Block> all = three_files();
    Block bad = all[4];
    synth::corrupt_byte(bad, bad.bytes.size() - 1);
    std::vector<Block> blocks{all[0], all[3], bad};
    ExpectedTape want;
    // INTRO is read whole but skipped while GAME 01 is awaited. That good, unaccepted block leaves
    // the later DATA failure without a bell.
    want.new_file(all[0], true).skipped(all[3], padded("GAME") + " 01").line("DATA 00 Data?");
    ExpectedTape image;  // INTRO is written all the same, after GAME given up
    // INTRO is the last file written, and it has one block, so the tape closes with kTone1500.
    image.new_file(all[0], true).new_file(all[3], false).closing(kTone1500);
    want.chunks = image.chunks;
    expect_same(convert_samples(TestTape{blocks, at(22050)}.signed_samples(), 22050, {.beep = true}), want);
}

TEST(Conversion, SignalCutInsideABlock)
{
    const std::vector<Block> all = three_files();
    struct Case {
        const char* what;
        size_t bytes;  // of GAME 01 recorded before the signal ends; the frame the end cuts is lost
        std::string line;
    } cases[] = {
        {"inside the name: nothing but Data?", 3, "Data?"},
        {"name and zero byte, not the number", 1 + 4 + 1 + 9, "GAME Data?"},
        {"through the block number", 1 + 4 + 1 + 12, "GAME 01 Data?"},
        {"inside the data", 100, "GAME 01 Data?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synth::SignalOptions o = at(22050);
        o.cut_block = 1;
        o.cut_bytes = c.bytes;
        ExpectedTape want;
        want.new_file(all[0], true).line(c.line).closing(kTone1500);
        // Only GAME 00 and the cut GAME 01 are rendered. The closing follows GAME 00 alone.
        expect_same(convert_samples(TestTape{{all[0], all[1]}, o}.signed_samples(), 22050), want);
    }
}

// No block, no image: nothing is there to replace what had its name.
TEST(Conversion, NoSignalAtAll)
{
    // Covers both an empty buffer and one second of silence at 22050 Hz.
    for (const std::vector<int8_t>& samples : {std::vector<int8_t>{}, std::vector<int8_t>(22050, 0)}) {
        const Conversion got = convert_samples(samples, 22050);
        EXPECT_EQ(got.out, "");
        // No image is produced when no block was read.
        EXPECT_FALSE(got.image);
    }
}

TEST(Conversion, NamesOutsidePrintableAsciiShowAsQuestionMarks)
{
    const std::vector<Block> blocks = synth::layout_tape({{"A\x01\x7F\xC8Z", 0, 0, content(300, 6)}});
    // Block 01 plays first, then block 00, then a copy of 01 whose last byte is corrupted.
    std::vector<Block> played{blocks[1], blocks[0]};
    Block bad = blocks[1];
    synth::corrupt_byte(bad, bad.bytes.size() - 1);
    played.push_back(bad);
    ExpectedTape want;
    want.out = "Found : " + padded("A???Z") + " 01\tExpecting (new file) 00\n";
    want.out += "Found : " + padded("A???Z") + " 00\tLoading\n";
    want.out += "A???Z 01 Data?\n";  // never raw on the terminal
    // Block 01, read first, takes its place after block 00.
    want.chunks = {{kIdTone, kTone1500},       {kIdData, {kDummy}}, {kIdTone, kTone1500},
                   {kIdData, blocks[0].bytes}, {kIdTone, kTone600}, {kIdData, blocks[1].bytes}};
    // closing appends the final tone after the chunks set by hand above.
    want.closing(kTone600);
    expect_same(convert_samples(TestTape{played, at(22050)}.signed_samples(), 22050), want);
}

TEST(Conversion, BlockLongerThanTheBufferEndsWhenItIsFull)
{
    // The drawn block runs 100 bytes past this, so its end must come from the buffer filling.
    constexpr size_t kBufferBytes = 131072;  // the longest block a capture keeps
    constexpr int kPeriod = 8;               // samples in a 0 bit's cycle
    DrawnSignal tape = DrawnSignal::square(kPeriod);
    tape.carrier(200);
    // This first byte, 0x2A, must open the kept data, as full[0] checks below.
    tape.frame(0x2A);
    // Zero bytes read as an empty name, a zero header and no data, whose CRCs are all zero.
    for (size_t i = 0; i < kBufferBytes + 100; ++i)
        tape.frame(0x00);
    tape.carrier(200);

    const Conversion got =
        convert_samples(tape.samples(), 9600, {.calibration_mode = 2, .bit_period = kPeriod, .sign_measurer = true});
    std::vector<uint8_t> full(kBufferBytes, 0);
    full[0] = 0x2A;
    // ASSERT stops the test before got.chunks[3] is read if fewer than four chunks came out.
    ASSERT_GE(got.chunks.size(), 4u) << describe(got.chunks);
    // The fourth chunk holds exactly kBufferBytes bytes: 0x2A followed by zeros, with the overflow
    // dropped.
    EXPECT_EQ(got.chunks[3], (UefChunk{kIdData, full}));
    // One block is reported, under an empty name padded to width, with number 00; no Data? line
    // follows.
    EXPECT_EQ(got.out, "Found : " + padded("") + " 00\tLoading\n");
}

}  // namespace
