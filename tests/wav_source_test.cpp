#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "driver/module_reset.h"
#include "sources/wav_file_source.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;

namespace {

using Bytes = std::string;

Bytes u16(uint16_t v)
{
    return Bytes{static_cast<char>(v), static_cast<char>(v >> 8)};
}
Bytes u32(uint32_t v)
{
    return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16));
}

// A chunk: 4-letter id, 32-bit size, contents (no pad byte, as the walk skips none).
Bytes chunk(const char* id, const Bytes& contents, uint32_t size)
{
    return Bytes(id, 4) + u32(size) + contents;
}
Bytes chunk(const char* id, const Bytes& contents)
{
    return chunk(id, contents, static_cast<uint32_t>(contents.size()));
}

// The 16 bytes of format fields.
Bytes fmt_fields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return u16(tag)             // format tag, 1 = integer PCM
           + u16(channels)      // 1 or 2
           + u32(rate)          // sample rate
           + u32(rate * align)  // byte rate: skipped
           + u16(align)         // block alignment: skipped
           + u16(bits);         // 8 or 16
}
Bytes fmt(uint16_t channels, uint16_t bits, uint32_t rate = 44100)
{
    return chunk("fmt ", fmt_fields(1, channels, rate, bits));
}

// "RIFF", a size that is ignored, "WAVE", then the chunks.
Bytes riff(const Bytes& chunks, uint32_t size = 0xDEADBEEF)
{
    return "RIFF" + u32(size) + "WAVE" + chunks;
}

// What 8-bit data hands out: every byte converted from unsigned.
std::vector<int8_t> unsigned8(const Bytes& bytes)
{
    std::vector<int8_t> samples;
    for (char b : bytes)
        samples.push_back(static_cast<int8_t>(static_cast<uint8_t>(b) ^ 0x80));
    return samples;
}

struct Case {
    const char* what;
    Bytes file;
    std::vector<int8_t> samples;
    int32_t rate;
};

const Bytes kJunk = chunk("JUNK", "abc");  // odd size: no pad byte follows

const Case kCases[] = {
    {"8-bit mono is unsigned", riff(fmt(1, 8) + chunk("data", "\x00\x80\xFF\x7F"s)), {-128, 0, 127, -1}, 44100},
    {"16-bit mono: the high byte, signed",
     riff(fmt(1, 16, 22050) + chunk("data", u16(0x7FFF) + u16(0x00FF) + u16(0xFF00) + u16(0xFFFF) + u16(0x8000))),
     {127, 0, -1, -1, -128},
     22050},
    {"8-bit stereo: left only", riff(fmt(2, 8) + chunk("data", "\x00\x11\x80\x22\xFF\x33"s)), {-128, 0, 127}, 44100},
    {"16-bit stereo: left high byte only",
     riff(fmt(2, 16, 48000) + chunk("data", u16(0x7F00) + u16(0x1234) + u16(0x80FF) + u16(0x5678))),
     {127, -128},
     48000},
    {"data before format: the format chunk follows the audio as samples",
     riff(chunk("data", "\x90\x70"s) + fmt(1, 8, 11025)), unsigned8("\x90\x70"s + fmt(1, 8, 11025)), 11025},
    {"two data chunks: the second counts",
     riff(fmt(1, 8) + chunk("data", "\x01\x02"s) + chunk("data", "\x81"s)),
     {1},
     44100},
    {"two format chunks: the last counts", riff(fmt(1, 16) + fmt(1, 8, 8000) + chunk("data", "\x81"s)), {1}, 8000},
    {"a chunk after the data is read as samples", riff(fmt(1, 8) + chunk("data", "\x80"s) + chunk("LIST", "\x80"s)),
     unsigned8("\x80"s + chunk("LIST", "\x80"s)), 44100},
    {"a chunk before the format, odd size, no pad byte", riff(kJunk + fmt(1, 8) + chunk("data", "\x82"s)), {2}, 44100},
    {"format chunk of 18 bytes",
     riff(chunk("fmt ", fmt_fields(1, 1, 44100, 8) + u16(0)) + chunk("data", "\x83"s)),
     {3},
     44100},
    {"partial last frame dropped", riff(fmt(2, 8) + chunk("data", "\x80\x00\x81\x00\x82\x00\x83"s)), {0, 1, 2}, 44100},
    {"partial 16-bit stereo frame dropped",
     riff(fmt(2, 16) + chunk("data", u16(0x0100) + u16(0) + "\x01\x02\x03"s)),
     {1},
     44100},
    {"streamed: data size all ones",
     riff(fmt(1, 8) + chunk("data", "\x84\x85"s, 0xFFFFFFFF), 0xFFFFFFFF),
     {4, 5},
     44100},
    {"streamed: data size zero",
     riff(fmt(1, 8) + chunk("data", "\x80\x80\x80\x80\x80\x80\x80\x80\x86"s, 0)),
     {0, 0, 0, 0, 0, 0, 0, 0, 6},
     44100},
    {"empty data", riff(fmt(1, 16) + chunk("data", "")), {}, 44100},
};

CASSORA_PRINT_ROW_AS_WHAT(Case)

class WavLayouts : public ::testing::TestWithParam<Case> {};

TEST_P(WavLayouts, SamplesHandedOut)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    reset_all_modules();
    TempDir dir;
    WavFileSource source;
    ASSERT_TRUE(source.open(dir.write("t.wav", c.file).c_str())) << (error_message ? error_message : "");
    EXPECT_EQ(source.get_sample_rate(), c.rate);
    std::vector<int8_t> got;
    while (!source.at_end() && got.size() <= c.samples.size())
        got.push_back(source.next_sample());
    EXPECT_EQ(got, c.samples);
    EXPECT_TRUE(source.at_end());
    EXPECT_EQ(source.next_sample(), -1);
    source.close();
}

INSTANTIATE_TEST_SUITE_P(Table, WavLayouts, ::testing::ValuesIn(kCases), NamedByWhat());

TEST(WavSource, BlockBoundaries)
{
    reset_all_modules();
    TempDir dir;
    for (size_t frames : {65535u, 65536u, 65537u, 200000u}) {
        SCOPED_TRACE(frames);
        Bytes data;
        for (size_t i = 0; i < frames; ++i)
            data += u16(static_cast<uint16_t>(i * 0x100)) + u16(0x7777);  // left high byte i, right constant
        WavFileSource source;
        ASSERT_TRUE(source.open(dir.write("b.wav", riff(fmt(2, 16) + chunk("data", data))).c_str()));
        size_t count = 0;
        bool in_order = true;
        while (!source.at_end()) {
            in_order &= source.next_sample() == static_cast<int8_t>(count);
            ++count;
        }
        EXPECT_EQ(count, frames);
        EXPECT_TRUE(in_order);
        source.close();
    }
}

struct Refusal {
    const char* what;
    Bytes file;
    const char* message;
};

const Refusal kRefusals[] = {
    {"not RIFF", "RIFX" + u32(0) + "WAVE" + fmt(1, 8) + chunk("data", "x"), "doesn't appear to be a valid wav file"},
    {"not WAVE", "RIFF" + u32(0) + "AVI " + fmt(1, 8) + chunk("data", "x"), "doesn't appear to be a valid wav file"},
    {"shorter than the header", "RIFF" + u32(0) + "WAV", "doesn't appear to be a valid wav file"},
    {"empty file", "", "doesn't appear to be a valid wav file"},
    {"floating point", riff(chunk("fmt ", fmt_fields(3, 1, 44100, 32)) + chunk("data", "x")),
     "wav file uses unsupported data format"},
    {"extensible format", riff(chunk("fmt ", fmt_fields(0xFFFE, 2, 44100, 16)) + chunk("data", "x")),
     "wav file uses unsupported data format"},
    {"no channels", riff(chunk("fmt ", fmt_fields(1, 0, 44100, 8)) + chunk("data", "x")),
     "wav file neither stereo nor mono"},
    {"six channels", riff(chunk("fmt ", fmt_fields(1, 6, 44100, 16)) + chunk("data", "x")),
     "wav file neither stereo nor mono"},
    {"24-bit", riff(fmt(2, 24) + chunk("data", "x")), "wav file neither 8 nor 16 bit"},
    {"a bad format chunk ends the walk, a good one after it notwithstanding",
     riff(fmt(1, 24) + fmt(1, 8) + chunk("data", "x")), "wav file neither 8 nor 16 bit"},
    {"no format chunk", riff(chunk("data", "xyz")), "wav file has no format chunk"},
    {"no data chunk", riff(fmt(1, 8) + kJunk), "wav file has no data chunk"},
    {"format chunk smaller than its fields", riff(chunk("fmt ", fmt_fields(1, 1, 44100, 8), 14) + chunk("data", "x")),
     "wav file format chunk is incomplete"},
    {"file ends inside the format tag", riff("fmt " + u32(16) + "\x01"), "wav file format chunk is incomplete"},
    {"file ends inside the rate", riff("fmt " + u32(16) + u16(1) + u16(1) + "\x44\xAC"),
     "wav file format chunk is incomplete"},
    {"file ends before the bits", riff("fmt " + u32(16) + fmt_fields(1, 1, 44100, 8).substr(0, 14)),
     "wav file format chunk is incomplete"},
    {"chunk sizes past the end", riff(fmt(1, 8) + chunk("JUNK", "ab", 0x7FFFFFF0) + chunk("data", "x")),
     "wav file has no data chunk"},
};

CASSORA_PRINT_ROW_AS_WHAT(Refusal)

class WavRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(WavRefusals, MessageAndNothingHeld)
{
    const Refusal& r = GetParam();
    SCOPED_TRACE(r.what);
    reset_all_modules();
    TempDir dir;
    WavFileSource source;
    EXPECT_FALSE(source.open(dir.write("r.wav", r.file).c_str()));
    EXPECT_STREQ(error_message, r.message);
    EXPECT_EQ(source.file, nullptr);
    EXPECT_EQ(source.samples, nullptr);
    EXPECT_EQ(source.frame_buffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, WavRefusals, ::testing::ValuesIn(kRefusals), NamedByWhat());

TEST(WavSource, MissingFileSaysSo)
{
    reset_all_modules();
    TempDir dir;
    WavFileSource source;
    EXPECT_FALSE(source.open(dir.path("none.wav").c_str()));
    EXPECT_STREQ(error_message, "could not open named file");
    EXPECT_EQ(error_number, ENOENT);
}

TEST(WavSource, RefusalsThroughTheProgram)
{
    TempDir dir;
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        const std::string image = dir.path("out.uef");
        const std::string input = dir.write("r.wav", r.file);
        const ProgramRun run = run_cassora({"-i", input, "-o", image});
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(run.err, std::string("ERROR : ") + r.message + ": " + input + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(file_exists(image));
    }
}

}  // namespace
