/*
 * Converts one two-file tape, written as a WAV file in many layouts, through the built program and
 * requires each conversion to match the program's output for the same tape's default WAV.
 * reference runs that default conversion, and one of the raw file, once per sample rate and keeps
 * the results; the parameterized test compares stdout, the decompressed image and the block bytes
 * against them. Many layouts put a tone in the channels that do not hold the tape, so reading the
 * wrong channel changes the blocks. Separate tests hold the default WAV against the raw file, show
 * that channels holding the tape only in their mean fail alone, and convert the example recording.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "synth/wav_writer.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using synth::DataSize;
using synth::Encoding;
using synth::OtherChannels;

// The one tape, recorded at a rate.
TestTape tape(int rate)
{
    // Each byte is i * 13 + 5 taken modulo 256, so the 400 bytes vary; with the three-byte second
    // file they come out as the 2 files in 3 blocks the expected message reports.
    std::vector<uint8_t> data(400);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13 + 5);
    TestTape tape;
    tape.blocks = synth::layout_tape({{"FIRST", 0x1900, 0x8023, data}, {"SECOND", 0x2000, 0x2000, {1, 2, 3}}});
    tape.signal.sample_rate = rate;
    tape.signal.phase_degrees = 180;
    tape.signal.first_carrier_cycles = 1200;
    tape.signal.amplitude = 0.4;  // room for a tone stronger than the tape beside it
    return tape;
}

// What the program made of the tape in 16-bit mono, and of the same tape as a raw file.
struct Reference {
    std::string out, raw_out;
    std::vector<uint8_t> image, raw_image;
};

// Memoizes by rate in a function-local static map, so each rate's reference conversions run once
// however many rows use them. The returned reference stays valid because std::map never moves its
// elements on insertion. Both inputs come from the same tape: the WAV carries its rate in its
// header, while the raw file needs the rate passed with -f.
const Reference& reference(int rate)
{
    static std::map<int, Reference> done;
    if (auto found = done.find(rate); found != done.end())
        return found->second;
    TempDir dir;
    write_file(dir.path("t.wav"), tape(rate).wav());
    write_file(dir.path("t.raw"), tape(rate).raw());
    Reference r;
    r.out = run_cassora({"-i", dir.path("t.wav"), "-o", dir.path("wav.uef")}).out;
    r.raw_out = run_cassora({"-i", dir.path("t.raw"), "-f", std::to_string(rate), "-o", dir.path("raw.uef")}).out;
    r.image = decompressed(dir.path("wav.uef"));
    r.raw_image = decompressed(dir.path("raw.uef"));
    // The copy stored in the map is what later calls find and return; r itself ends with the call.
    return done[rate] = r;
}

struct Layout {
    const char* what;
    int rate;
    synth::WavOptions wav;
    std::vector<std::string> options = {};  // for the program
    bool odd_length = false;                // one sample fewer when the count is even, for odd-sized 8-bit data
};

// Every layout, one tape: each gives exactly the blocks, the progress lines
// and the image of the tape in 16-bit mono. The channels that do not hold the
// tape hold a tone that would spoil the blocks if read.
const Layout kLayouts[] = {
    {"22050 8-bit mono", 22050, {.bits = 8}},
    {"22050 16-bit stereo, other signal on the right",
     22050,
     {.bits = 16, .channels = 2, .others = OtherChannels::Other}},
    {"44100 8-bit stereo, silent right", 44100, {.bits = 8, .channels = 2, .others = OtherChannels::Silence}},
    {"44100 16-bit mono", 44100, {.bits = 16}},
    {"44100 16-bit stereo", 44100, {.bits = 16, .channels = 2, .others = OtherChannels::Other}},
    {"48000 8-bit mono", 48000, {.bits = 8}},
    {"48000 16-bit stereo", 48000, {.bits = 16, .channels = 2, .others = OtherChannels::Other}},
    {"a chunk before the format", 44100, {.bits = 16, .channels = 2, .chunk_before_fmt = true}},
    {"format after the data", 44100, {.bits = 16, .channels = 2, .fmt_after_data = true}},
    {"a text chunk after the data", 44100, {.bits = 8, .channels = 1, .text_after_data = true}},
    {"streamed, data size never filled in", 44100, {.bits = 16, .channels = 2, .data_size = DataSize::Unknown}},

    // Widths and encodings.
    {"24-bit mono", 44100, {.bits = 24}},
    {"24-bit stereo, other signal on the right", 44100, {.bits = 24, .channels = 2, .others = OtherChannels::Other}},
    {"32-bit integer stereo", 48000, {.bits = 32, .channels = 2, .others = OtherChannels::Other}},
    {"32-bit float mono", 44100, {.encoding = Encoding::Float, .bits = 32}},
    {"32-bit float stereo",
     44100,
     {.encoding = Encoding::Float, .bits = 32, .channels = 2, .others = OtherChannels::Other}},
    {"64-bit float mono", 22050, {.encoding = Encoding::Float, .bits = 64}},
    {"64-bit float stereo",
     48000,
     {.encoding = Encoding::Float, .bits = 64, .channels = 2, .others = OtherChannels::Other}},
    {"8-bit extensible mono", 22050, {.bits = 8, .extensible = true}},
    {"16-bit extensible mono", 44100, {.bits = 16, .extensible = true}},
    {"16-bit extensible stereo",
     44100,
     {.bits = 16, .extensible = true, .channels = 2, .others = OtherChannels::Other}},
    {"24-bit extensible stereo",
     48000,
     {.bits = 24, .extensible = true, .channels = 2, .others = OtherChannels::Other}},
    {"32-bit float extensible stereo",
     44100,
     {.encoding = Encoding::Float, .bits = 32, .extensible = true, .channels = 2, .others = OtherChannels::Other}},

    // Channels.
    {"4 channels, the tape on the first", 44100, {.bits = 16, .channels = 4, .others = OtherChannels::Other}},
    {"the tape on the second channel, -c r",
     44100,
     {.bits = 16, .channels = 2, .tape_channel = 1, .others = OtherChannels::Other},
     {"-c", "r"}},
    {"8-bit, the tape on the right, -c R",
     22050,
     {.bits = 8, .channels = 2, .tape_channel = 1, .others = OtherChannels::Other},
     {"-cR"}},
    {"24-bit, the tape on the right, -c 2",
     44100,
     {.bits = 24, .channels = 2, .tape_channel = 1, .others = OtherChannels::Other},
     {"-c", "2"}},
    {"float stereo, the tape on the right, -c r",
     44100,
     {.encoding = Encoding::Float, .bits = 32, .channels = 2, .tape_channel = 1, .others = OtherChannels::Other},
     {"-c", "r"}},
    {"4 channels 24-bit extensible, the tape on the third, -c 3",
     44100,
     {.bits = 24, .extensible = true, .channels = 4, .tape_channel = 2, .others = OtherChannels::Other},
     {"-c", "3"}},
    {"8 channels, the tape on the last, -c 8",
     22050,
     {.bits = 16, .channels = 8, .tape_channel = 7, .others = OtherChannels::Other},
     {"/c8"}},
    {"16-bit stereo, the tape only in the mean, -c m",
     44100,
     {.bits = 16, .channels = 2, .others = OtherChannels::Mixed, .other_amplitude = 0.55},
     {"-c", "m"}},
    {"float, 4 channels, the tape only in the mean, -c m",
     44100,
     {.encoding = Encoding::Float, .bits = 32, .channels = 4, .others = OtherChannels::Mixed, .other_amplitude = 0.55},
     {"-c", "m"}},
    {"24-bit, 3 channels, the tape only in the mean, -c m",
     48000,
     {.bits = 24, .channels = 3, .others = OtherChannels::Mixed, .other_amplitude = 0.55},
     {"-c", "m"}},
    {"mono with -c r: its only channel", 44100, {.bits = 16}, {"-c", "r"}},
    {"mono with -c m: its only channel", 44100, {.bits = 24}, {"-c", "m"}},

    // Chunks.
    {"an odd chunk before the data, with its pad byte", 44100, {.bits = 16, .odd_chunk_before_data = true}},
    {"an odd chunk before the data, without a pad byte",
     44100,
     {.bits = 16, .channels = 2, .odd_chunk_before_data = true, .pad_odd_chunks = false}},
    {"odd-sized data then metadata, with pad bytes",
     44100,
     {.bits = 8, .odd_chunk_before_data = true, .text_after_data = true, .tags_after_data = true},
     {},
     true},
    {"odd-sized data then metadata, without pad bytes",
     44100,
     {.bits = 8,
      .odd_chunk_before_data = true,
      .pad_odd_chunks = false,
      .text_after_data = true,
      .tags_after_data = true},
     {},
     true},
    {"metadata after 24-bit stereo data",
     48000,
     {.bits = 24, .channels = 2, .others = OtherChannels::Other, .text_after_data = true, .tags_after_data = true}},
    {"data size past the end of the file",
     44100,
     {.bits = 16, .channels = 2, .others = OtherChannels::Other, .data_size = DataSize::PastTheEnd}},
    {"data size zero", 44100, {.encoding = Encoding::Float, .bits = 32, .data_size = DataSize::Zero}},
};

CASSORA_PRINT_ROW_AS_WHAT(Layout)

class WavConversion : public ::testing::TestWithParam<Layout> {};

TEST_P(WavConversion, TheTapeOf16BitMono)
{
    const Layout& l = GetParam();
    SCOPED_TRACE(l.what);
    TempDir dir;
    std::vector<float> w = tape(l.rate).wave();
    // An even count loses one sample so that 8-bit mono data has an odd byte count, the case the
    // pad-byte rows need.
    if (l.odd_length && w.size() % 2 == 0)
        w.pop_back();  // silence
    synth::WavOptions o = l.wav;
    // The row's rate overrides whatever sample_rate its options hold, so the file written and the
    // reference looked up by rate agree.
    o.sample_rate = l.rate;
    ASSERT_TRUE(synth::write_wav(dir.path("t.wav"), w, o));

    std::vector<std::string> args{"-i", dir.path("t.wav"), "-o", dir.path("t.uef")};
    // Row options such as -c r, -cR and /c8 are appended after input and output, so the program
    // must take -c separate, attached and slash-prefixed.
    args.insert(args.end(), l.options.begin(), l.options.end());
    const ProgramRun run = run_cassora(args);
    EXPECT_EQ(run.exit_code, 0);
    // stderr must be exactly this one line, so any warning about the layout or any block lost
    // fails the row.
    EXPECT_EQ(run.err, "Wrote " + dir.path("t.uef") + ": 2 files in 3 blocks; every file came through whole.\n");
    const Reference& ref = reference(l.rate);
    // Equal stdout, an equal decompressed image and the tape's own block bytes together mean the
    // layout changed nothing the program writes.
    EXPECT_EQ(run.out, ref.out);
    EXPECT_EQ(decompressed(dir.path("t.uef")), ref.image);
    EXPECT_EQ(image_blocks(dir.path("t.uef")), tape(l.rate).block_bytes());
}

INSTANTIATE_TEST_SUITE_P(Table, WavConversion, ::testing::ValuesIn(kLayouts), NamedByWhat());

// The tape in 16-bit mono, against which every layout is held, converts as
// the raw file of the same tape does.
TEST(WavConversion, SixteenBitMonoIsTheRawFile)
{
    // The three rates the layout rows use; each reference is shared with them through the cache.
    for (int rate : {22050, 44100, 48000}) {
        SCOPED_TRACE(rate);
        const Reference& ref = reference(rate);
        EXPECT_EQ(ref.out, ref.raw_out);
        EXPECT_EQ(ref.image, ref.raw_image);
        // Without this check, both conversions could fail alike and still compare equal; the first
        // file must actually be found.
        EXPECT_NE(ref.out.find("Found :      FIRST 00"), std::string::npos) << ref.out;
    }
}

// Where the tape is only in the channels' mean, neither of the first two
// channels alone gives it: the rows above with -c m do take the mean.
TEST(WavConversion, MixedChannelsAloneAreNotTheTape)
{
    TempDir dir;
    // sample_rate is left at its default, and tape() is built at that same rate. With the tape
    // only in the mean, left and right each hold a signal the program must not read as blocks.
    synth::WavOptions o{.bits = 16, .channels = 2, .others = OtherChannels::Mixed, .other_amplitude = 0.55};
    ASSERT_TRUE(write_file(dir.path("t.wav"), tape(o.sample_rate).wav(o)));
    for (const char* channel : {"l", "r"}) {
        SCOPED_TRACE(channel);
        const ProgramRun run = run_cassora({"-i", dir.path("t.wav"), "-o", dir.path("t.uef"), "-c", channel});
        // Exit code 6 with no image written is how the program ends when no block came through, as
        // the unread-signal rows also expect.
        EXPECT_EQ(run.exit_code, 6) << "a block was read from one channel alone";
        EXPECT_FALSE(file_exists(dir.path("t.uef")));
    }
}

// The README's first command converts the example recording into exactly its blocks.
TEST(Example, ConvertsIntoTheBlocksOfItsContent)
{
    const std::string examples = std::string(CASSORA_SOURCE_DIR) + "/examples/";
    // Each content file becomes one tape file with the same 0x1900 and 0x8023 values as the test
    // tape, so the expected blocks are rebuilt from the content rather than stored.
    std::vector<synth::TapeFile> files;
    for (const char* name : {"HELLO", "NOTES", "SPRITES"})
        files.push_back({name, 0x1900, 0x8023, read_file(examples + "content/" + name)});
    TempDir dir;
    const ProgramRun run = run_cassora({"-i", examples + "tape.wav", "-o", dir.path("tape.uef")});
    EXPECT_EQ(run.exit_code, 0);
    // NOTES spans two blocks, 00 and 01: the program prints Loading after the first and Loaded
    // after the last, and a blank line follows each file.
    EXPECT_EQ(run.out,
              "Found :      HELLO 00\tLoaded\n\n"
              "Found :      NOTES 00\tLoading\n"
              "Found :      NOTES 01\tLoaded\n\n"
              "Found :    SPRITES 00\tLoaded\n\n");
    // A TestTape with an empty signal is built only for its block bytes.
    EXPECT_EQ(image_blocks(dir.path("tape.uef")), (TestTape{synth::layout_tape(files), {}}.block_bytes()));
}

}  // namespace
