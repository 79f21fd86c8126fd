#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<synth::Block> tape()
{
    std::vector<uint8_t> data(400);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13 + 5);
    return synth::layout_tape({{"FIRST", 0x1900, 0x8023, data}, {"SECOND", 0x2000, 0x2000, {1, 2, 3}}});
}

std::vector<std::vector<uint8_t>> bytes_of(const std::vector<synth::Block>& blocks)
{
    std::vector<std::vector<uint8_t>> all;
    for (const synth::Block& b : blocks)
        all.push_back(b.bytes);
    return all;
}

struct Layout {
    const char* what;
    int rate, bits, channels;
    synth::WavOptions extra;
};

synth::WavOptions right(synth::OtherChannels channel)
{
    synth::WavOptions o;
    o.others = channel;
    return o;
}
synth::WavOptions odd(bool junk, bool fmt_after, bool text_after, bool streamed)
{
    synth::WavOptions o;
    o.chunk_before_fmt = junk;
    o.fmt_after_data = fmt_after;
    o.text_after_data = text_after;
    o.data_size = streamed ? synth::DataSize::Unknown : synth::DataSize::Exact;
    return o;
}

const Layout kLayouts[] = {
    {"22050 8-bit mono", 22050, 8, 1, {}},
    {"22050 16-bit stereo, other signal on the right", 22050, 16, 2, right(synth::OtherChannels::Other)},
    {"44100 8-bit stereo, silent right", 44100, 8, 2, right(synth::OtherChannels::Silence)},
    {"44100 16-bit mono", 44100, 16, 1, {}},
    {"44100 16-bit stereo", 44100, 16, 2, right(synth::OtherChannels::Other)},
    {"48000 8-bit mono", 48000, 8, 1, {}},
    {"48000 16-bit stereo", 48000, 16, 2, right(synth::OtherChannels::Other)},
    {"a chunk before the format", 44100, 16, 2, odd(true, false, false, false)},
    {"format after the data", 44100, 16, 2, odd(false, true, false, false)},
    {"a text chunk after the data", 44100, 8, 1, odd(false, false, true, false)},
    {"streamed, data size never filled in", 44100, 16, 2, odd(false, false, false, true)},
};

CASSORA_PRINT_ROW_AS_WHAT(Layout)

class WavConversion : public ::testing::TestWithParam<Layout> {};

// The same tape as a WAV and as a raw file gives the same progress lines and
// the same image, whose data chunks are exactly the synthesised blocks.
TEST_P(WavConversion, SameImageAsTheRawFile)
{
    const Layout& l = GetParam();
    SCOPED_TRACE(l.what);
    TempDir dir;
    const std::vector<synth::Block> blocks = tape();
    synth::SignalOptions signal;
    signal.sample_rate = l.rate;
    signal.phase_degrees = 180;
    signal.first_carrier_cycles = 1200;
    const std::vector<float> wave = synth::render_tape(blocks, signal);

    synth::WavOptions w = l.extra;
    w.sample_rate = l.rate;
    w.bits = l.bits;
    w.channels = l.channels;
    ASSERT_TRUE(synth::write_wav(dir.path("t.wav"), wave, w));
    ASSERT_TRUE(synth::write_raw(dir.path("t.raw"), wave, false));

    const ProgramRun from_wav = run_cassora({"-i", dir.path("t.wav"), "-o", dir.path("wav.uef")});
    const ProgramRun from_raw =
        run_cassora({"-i", dir.path("t.raw"), "-f", std::to_string(l.rate), "-o", dir.path("raw.uef")});
    EXPECT_EQ(from_wav.exit_code, 0);
    EXPECT_EQ(from_raw.exit_code, 0);
    EXPECT_EQ(from_wav.out, from_raw.out);
    EXPECT_EQ(from_wav.err, "");
    EXPECT_EQ(decompressed(dir.path("wav.uef")), decompressed(dir.path("raw.uef")));
    EXPECT_EQ(image_blocks(dir.path("wav.uef")), bytes_of(blocks));
}

INSTANTIATE_TEST_SUITE_P(Table, WavConversion, ::testing::ValuesIn(kLayouts), NamedByWhat());

// The README's first command converts the example recording into exactly its blocks.
TEST(Example, ConvertsIntoTheBlocksOfItsContent)
{
    const std::string examples = std::string(CASSORA_SOURCE_DIR) + "/examples/";
    std::vector<synth::TapeFile> files;
    for (const char* name : {"HELLO", "NOTES", "SPRITES"})
        files.push_back({name, 0x1900, 0x8023, read_file(examples + "content/" + name)});
    TempDir dir;
    const ProgramRun run = run_cassora({"-i", examples + "tape.wav", "-o", dir.path("tape.uef")});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out,
              "Found :      HELLO 00\tLoaded\n\n"
              "Found :      NOTES 00\tLoading\n"
              "Found :      NOTES 01\tLoaded\n\n"
              "Found :    SPRITES 00\tLoaded\n\n");
    EXPECT_EQ(image_blocks(dir.path("tape.uef")), bytes_of(synth::layout_tape(files)));
}

}  // namespace
