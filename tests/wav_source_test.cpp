/*
 * Drives WavFileSource directly on hand-built WAV files and checks the signed 8-bit samples it
 * hands out, its sample rate, and the message it gives when it refuses a file. The byte helpers
 * write little-endian integers and floats; riff, chunk and the fmt builders assemble files whose
 * chunk order, sizes and pad bytes each row sets freely. A source is opened with a channel choice,
 * read with next_sample until at_end, then closed; a refused open must leave no file, sample or
 * frame buffer held. The refusal table is run a second time through the built program to check its
 * error line and exit code.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <limits>
#include <string>
#include <vector>

#include "sources/wav_file_source.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

using namespace std::string_literals;

namespace {

using Bytes = std::string;

// Little-endian, low byte first. The wider helpers build on this one: u32 is two u16s, low half
// first, and u24 keeps the low three bytes of a u32, so u24(0x123456) is 56 34 12.
Bytes u16(uint16_t v)
{
    return Bytes{static_cast<char>(v), static_cast<char>(v >> 8)};
}
Bytes u32(uint32_t v)
{
    return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16));
}
Bytes u24(uint32_t v)
{
    return u32(v).substr(0, 3);
}
// The float's IEEE bits, written as a little-endian 32-bit integer, which is how a float WAV
// stores a sample.
Bytes f32(float v)
{
    return u32(std::bit_cast<uint32_t>(v));
}
Bytes f64(double v)
{
    // The 64 bits go out as two 32-bit halves, low half first, giving little-endian byte order.
    const auto bits = std::bit_cast<uint64_t>(v);
    return u32(static_cast<uint32_t>(bits)) + u32(static_cast<uint32_t>(bits >> 32));
}

// A chunk: 4-letter id, 32-bit size, contents (no pad byte, as the walk skips none).
Bytes chunk(const char* id, const Bytes& contents, uint32_t size)
{
    // The size is written as given, not taken from the contents, so a row can declare a size past
    // the end, zero or all ones. No pad byte is added after odd contents; rows that want one
    // append it.
    return Bytes(id, 4) + u32(size) + contents;
}
Bytes chunk(const char* id, const Bytes& contents)
{
    return chunk(id, contents, static_cast<uint32_t>(contents.size()));
}

// The 16 bytes of format fields.
Bytes fmt_fields(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Block alignment is the bytes per frame, with integer division dropping any remainder: 2
    // channels of 16 bits give 4, and 1 channel of 12 bits gives 1.
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return u16(tag)             // format tag: 1 integer PCM, 3 float, 0xFFFE extensible
           + u16(channels)      // 1 to 8
           + u32(rate)          // sample rate
           + u32(rate * align)  // byte rate: skipped
           + u16(align)         // block alignment: skipped
           + u16(bits);         // bits per sample
}
Bytes fmt(uint16_t channels, uint16_t bits, uint32_t rate = 44100)
{
    return chunk("fmt ", fmt_fields(1, channels, rate, bits));
}
// Float: tag 3, with the empty extension its writers add.
Bytes float_fmt(uint16_t channels, uint16_t bits)
{
    // The trailing zero is a 2-byte extension size, making an 18-byte chunk; a 16-byte float chunk
    // is also read, as a row shows.
    return chunk("fmt ", fmt_fields(3, channels, 44100, bits) + u16(0));
}

// The sub-format GUID after its first two bytes (the tag); the same for PCM and float.
const Bytes kGuidTail = "\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"s;

// The 40 bytes of the extensible format: tag 0xFFFE, then its extension.
Bytes extensible_fields(uint16_t sub_tag, uint16_t channels, uint16_t bits, uint16_t valid_bits,
                        const Bytes& guid_tail = kGuidTail)
{
    // The layout is 16 bytes of fields, a 2-byte extension size of 22, 2 bytes of valid bits, a
    // 4-byte channel mask and a 16-byte sub-format GUID whose first two bytes are sub_tag: 16 + 2
    // + 22 = 40 bytes. sub_tag and the GUID tail decide the encoding; the refusal rows alter the
    // tail to get an unknown sub-format.
    return fmt_fields(0xFFFE, channels, 44100, bits)  // the container's bits
           + u16(22)                                  // extension size
           + u16(valid_bits)                          // skipped
           + u32(0x3)                                 // channel mask: skipped
           + u16(sub_tag) + guid_tail;                // sub-format GUID
}
Bytes extensible_fmt(uint16_t sub_tag, uint16_t channels, uint16_t bits, uint16_t valid_bits)
{
    return chunk("fmt ", extensible_fields(sub_tag, channels, bits, valid_bits));
}

// "RIFF", a size that is ignored, "WAVE", then the chunks.
Bytes riff(const Bytes& chunks, uint32_t size = 0xDEADBEEF)
{
    return "RIFF" + u32(size) + "WAVE" + chunks;
}

// One row: the file's bytes, the samples expected in order with nothing after them, the rate the
// source must report, and the channel to take, numbered from 1 or given as one of the named
// choices.
struct Case {
    const char* what;
    Bytes file;
    std::vector<int8_t> samples;
    int32_t rate;
    int32_t channel = kChannelLeft;  // as -c sets it
};

// Its size of 3 is odd and no pad byte is appended, so whatever follows starts right after the c.
// In the row with no chunk id after the zero, that zero and the three bytes after it are taken as
// the id of a chunk of size 0, which is passed over before the data is found.
const Bytes kJunk = chunk("JUNK", "abc");  // odd size: no pad byte follows
// A LIST chunk of 16 bytes: INFO, then one ICMT entry of size 4 holding note. Placed after the
// data, it must not be read as samples.
const Bytes kList = chunk("LIST", "INFOICMT"s + u32(4) + "note");
// A NaN sample reads as 0, alone or in a mean.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Infinities clamp: infinity reads 127 and minus infinity reads -128.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Worked values from the rows: 8-bit is unsigned, so 0x00, 0x80, 0xFF and 0x7F read -128, 0, 127
// and -1, the byte minus 128. Wider integers give their signed top byte: 0x00FF gives 0, 0xFF00
// gives -1. Floats give floor(x * 128) clamped to -128..127: 0.99 gives 126, -0.001 gives -1,
// 1/256 gives 0, 1.0 gives 128 clamped to 127, and -1e-300 gives -1. A data size of zero, all ones
// or past the end reads to the end of the file; a size shorter than the bytes present wins.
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
    {"data before format: the format chunk is not read as samples",
     riff(chunk("data", "\x90\x70"s) + fmt(1, 8, 11025)),
     {16, -16},
     11025},
    {"two data chunks: the second counts",
     riff(fmt(1, 8) + chunk("data", "\x01\x02"s) + chunk("data", "\x81"s)),
     {1},
     44100},
    {"two format chunks: the last counts", riff(fmt(1, 16) + fmt(1, 8, 8000) + chunk("data", "\x81"s)), {1}, 8000},
    {"a chunk after the data is not read as samples",
     riff(fmt(1, 8) + chunk("data", "\x80"s) + chunk("LIST", "\x80"s)),
     {0},
     44100},
    {"metadata after the data: text, tags, cue points",
     riff(fmt(1, 8) + chunk("data", "\x81\x82"s) + kList + chunk("id3 ", "ID3\3\0\0\0\0\0\0\0"s) +
          chunk("cue ", u32(0))),
     {1, 2},
     44100},
    {"a chunk before the format, odd size, no pad byte", riff(kJunk + fmt(1, 8) + chunk("data", "\x82"s)), {2}, 44100},
    {"a chunk before the format, odd size, its pad byte skipped",
     riff(kJunk + "\0"s + fmt(1, 8) + chunk("data", "\x82"s)),
     {2},
     44100},
    {"odd chunks between format and data, with and without pad byte",
     riff(fmt(1, 8) + kJunk + "\0"s + chunk("iXML", "<x/>\n"s) + chunk("data", "\x83"s)),
     {3},
     44100},
    // The byte after an odd chunk is skipped only when it is 0 and a chunk id follows it:
    // here a chunk of no size whose id is not printable comes straight after.
    {"a zero after an odd chunk, no chunk id after it: not skipped",
     riff(fmt(1, 8) + kJunk + "\0\x01\x02\x03"s + u32(0) + chunk("data", "\x85"s)),
     {5},
     44100},
    {"odd-sized data then its pad byte and metadata",
     riff(fmt(1, 8) + chunk("data", "\x81\x82\x83"s) + "\0"s + kList),
     {1, 2, 3},
     44100},
    {"odd-sized data then metadata without a pad byte",
     riff(fmt(1, 8) + chunk("data", "\x81\x82\x83"s) + kList),
     {1, 2, 3},
     44100},
    {"format chunk of 18 bytes",
     riff(chunk("fmt ", fmt_fields(1, 1, 44100, 8) + u16(0)) + chunk("data", "\x83"s)),
     {3},
     44100},
    {"partial last frame dropped", riff(fmt(2, 8) + chunk("data", "\x80\x00\x81\x00\x82\x00\x83"s)), {0, 1, 2}, 44100},
    {"partial 16-bit stereo frame dropped",
     riff(fmt(2, 16) + chunk("data", u16(0x0100) + u16(0) + "\x01\x02\x03"s)),
     {1},
     44100},
    {"data size past the end: read to the end", riff(fmt(1, 8) + chunk("data", "\x81\x82"s, 1000)), {1, 2}, 44100},
    {"data size one past the end: read to the end", riff(fmt(1, 8) + chunk("data", "\x81\x82"s, 3)), {1, 2}, 44100},
    {"data size that ends the file exactly", riff(fmt(1, 8) + chunk("data", "\x81\x82"s, 2)), {1, 2}, 44100},
    {"data size shorter than what follows: the size counts",
     riff(fmt(1, 8) + chunk("data", "\x81\x82\x83"s, 2)),
     {1, 2},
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
    {"the highest rate", riff(fmt(1, 8, 1000000) + chunk("data", "\x81"s)), {1}, 1000000},
    {"the lowest rate", riff(fmt(1, 8, 1) + chunk("data", "\x81"s)), {1}, 1},

    // Every width: the top byte of an integer sample is its signed 8-bit value.
    {"24-bit mono: the top byte",
     riff(fmt(1, 24) + chunk("data", u24(0x7FFFFF) + u24(0x0000FF) + u24(0xFF0000) + u24(0x800000) + u24(0x123456))),
     {127, 0, -1, -128, 0x12},
     44100},
    {"32-bit stereo: the left's top byte",
     riff(fmt(2, 32) + chunk("data", u32(0x7F000000) + u32(0x11111111) + u32(0x80FFFFFF) + u32(0x22222222))),
     {127, -128},
     44100},
    {"six channels, 16-bit: the first",
     riff(fmt(6, 16) +
          chunk("data", u16(0x0500) + u16(0x0600) + u16(0x0700) + u16(0x0800) + u16(0x0900) + u16(0x0A00))),
     {5},
     44100},
    // Floats: floor(x * 128), clamped, so they read as the 16-bit samples of the same signal.
    {"32-bit float mono: floor of x times 128, clamped",
     riff(float_fmt(1, 32) +
          chunk("data", f32(0.5f) + f32(-0.5f) + f32(0.99f) + f32(-0.001f) + f32(0.0f) + f32(-0.0f) + f32(1.0f / 256) +
                            f32(-1.0f / 256) + f32(127.0f / 128) + f32(1.0f) + f32(3.0f) + f32(-1.0f) +
                            f32(-129.0f / 128) + f32(kInf) + f32(-kInf) + f32(kNaN))),
     {64, -64, 126, -1, 0, 0, 0, -1, 127, 127, 127, -128, -128, 127, -128, 0},
     44100},
    {"64-bit float stereo: the left",
     riff(float_fmt(2, 64) + chunk("data", f64(0.25) + f64(0.9) + f64(-0.75) + f64(0.9) + f64(1e-300) + f64(0.9) +
                                               f64(-1e-300) + f64(0.9) + f64(1e300) + f64(0.9))),
     {32, -96, 0, -1, 127},
     44100},
    {"float format chunk of 16 bytes",
     riff(chunk("fmt ", fmt_fields(3, 1, 44100, 32)) + chunk("data", f32(0.5f))),
     {64},
     44100},
    {"extensible 16-bit PCM",
     riff(extensible_fmt(1, 1, 16, 16) + chunk("data", u16(0x7FFF) + u16(0x8000))),
     {127, -128},
     44100},
    {"extensible 8-bit PCM is unsigned",
     riff(extensible_fmt(1, 1, 8, 8) + chunk("data", "\x00\xFF"s)),
     {-128, 127},
     44100},
    {"extensible: 24 valid bits in 32, the top byte",
     riff(extensible_fmt(1, 2, 32, 24) + chunk("data", u32(0x12345600) + u32(0x7F000000))),
     {0x12},
     44100},
    {"extensible 32-bit float", riff(extensible_fmt(3, 1, 32, 32) + chunk("data", f32(-0.25f))), {-32}, 44100},
    {"extensible 64-bit float", riff(extensible_fmt(3, 1, 64, 64) + chunk("data", f64(0.75))), {96}, 44100},

    // The channel chosen with -c.
    {"-c r: the second channel",
     riff(fmt(2, 16) + chunk("data", u16(0x7F00) + u16(0x1234) + u16(0x80FF) + u16(0x5678))),
     {0x12, 0x56},
     44100,
     kChannelRight},
    {"-c r on a mono file: its only channel",
     riff(fmt(1, 8) + chunk("data", "\x00\x80"s)),
     {-128, 0},
     44100,
     kChannelRight},
    {"-c m on a mono file: its only channel",
     riff(fmt(1, 8) + chunk("data", "\x00\x80"s)),
     {-128, 0},
     44100,
     kChannelMix},
    {"-c 1 on a mono file", riff(fmt(1, 8) + chunk("data", "\x00\x80"s)), {-128, 0}, 44100, 1},
    {"-c 3 of four 24-bit channels",
     riff(fmt(4, 24) + chunk("data", u24(0x010000) + u24(0x020000) + u24(0x030000) + u24(0x040000) + u24(0xFD0000) +
                                         u24(0xFE0000) + u24(0xFF0000) + u24(0x7F0000))),
     {3, -1},
     44100,
     3},
    {"-c 8 of eight 8-bit channels",
     riff(fmt(8, 8) + chunk("data", "\x80\x81\x82\x83\x84\x85\x86\x87"s)),
     {7},
     44100,
     8},
    {"-c 2 of 32-bit float stereo", riff(float_fmt(2, 32) + chunk("data", f32(0.9f) + f32(-0.5f))), {-64}, 44100, 2},
    // The mean of the whole samples, then its top byte, rounded down.
    {"-c m of 16-bit stereo: the mean's top byte, rounded down",
     riff(fmt(2, 16) + chunk("data", u16(0x0100) + u16(0x0000)        // mean 128: 0
                                         + u16(0x0100) + u16(0x0100)  // 1
                                         + u16(0xFFFF) + u16(0x0000)  // mean -0.5: -1
                                         + u16(0x7FFF) + u16(0x7FFF)  // 127
                                         + u16(0x8000) + u16(0x8000)  // -128
                                         + u16(0x7FFF) + u16(0x8000)  // mean -0.5: -1
                                         + u16(0x0180) + u16(0x0080)  // mean 256: 1, though the top bytes are 1 and 0
                             )),
     {0, 1, -1, 127, -128, -1, 1},
     44100,
     kChannelMix},
    {"-c m of three 8-bit channels",
     riff(fmt(3, 8) + chunk("data",
                            "\x83\x83\x84"      // 10 / 3: 3
                            "\x7F\x7F\x7F"      // -1
                            "\x7F\x80\x80"      // -1 / 3: -1
                            "\x81\x80\x80"s)),  // 1 / 3: 0
     {3, -1, -1, 0},
     44100,
     kChannelMix},
    {"-c m of 32-bit stereo: no overflow",
     riff(fmt(2, 32) + chunk("data", u32(0x7FFFFFFF) + u32(0x7FFFFFFF) + u32(0x80000000) + u32(0x80000000))),
     {127, -128},
     44100,
     kChannelMix},
    {"-c m of 24-bit stereo",
     riff(fmt(2, 24) + chunk("data", u24(0x100000) + u24(0x300000))),
     {0x20},
     44100,
     kChannelMix},
    {"-c m of float stereo",
     riff(float_fmt(2, 32) + chunk("data", f32(0.5f) + f32(-0.25f)             // mean 0.125: 16
                                               + f32(kNaN) + f32(0.5f)         // NaN: 0
                                               + f32(1.0f) + f32(1.0f)         // clamped: 127
                                               + f32(-1.0f / 256) + f32(0.0f)  // floor(-0.25): -1
                                   )),
     {16, 0, 127, -1},
     44100,
     kChannelMix},
};

CASSORA_PRINT_ROW_AS_WHAT(Case)

class WavLayouts : public ::testing::TestWithParam<Case> {};

TEST_P(WavLayouts, SamplesHandedOut)
{
    const Case& c = GetParam();
    SCOPED_TRACE(c.what);
    TempDir dir;
    WavFileSource source(c.channel);
    ASSERT_TRUE(source.open(dir.write("t.wav", c.file).c_str())) << source.failure().message;
    // The rate comes from the format chunk that counts, even when it follows the data or a second
    // format chunk replaces the first.
    EXPECT_EQ(source.get_sample_rate(), c.rate);
    std::vector<int8_t> got;
    // Reading stops one sample past the expected count, so a source that never reaches its end
    // still ends the loop and shows up as an extra sample.
    while (!source.at_end() && got.size() <= c.samples.size())
        got.push_back(source.next_sample());
    EXPECT_EQ(got, c.samples);
    // After the last sample the source must report its end, and a read past it returns -1.
    EXPECT_TRUE(source.at_end());
    EXPECT_EQ(source.next_sample(), -1);
    source.close();
}

INSTANTIATE_TEST_SUITE_P(Table, WavLayouts, ::testing::ValuesIn(kCases), NamedByWhat());

// Reads the file at path, whose left channel counts 0, 1, 2... as signed
// bytes: exactly frames samples, each in its place.
void expect_left_counts_up(const std::string& path, size_t frames)
{
    WavFileSource source(kChannelLeft);
    ASSERT_TRUE(source.open(path.c_str()));
    size_t count = 0;
    bool in_order = true;
    // in_order collects every comparison rather than stopping at the first mismatch, so count
    // still reaches the number of samples handed out. The expected value wraps as int8_t: count
    // 128 expects -128, and count 256 expects 0.
    while (!source.at_end()) {
        in_order &= source.next_sample() == static_cast<int8_t>(count);
        ++count;
    }
    EXPECT_EQ(count, frames);
    EXPECT_TRUE(in_order);
    source.close();
}

TEST(WavSource, BlockBoundaries)
{
    TempDir dir;
    // Frame counts just below, at and just above 65536, and one well past it: every sample on
    // either side must arrive once and in order.
    for (size_t frames : {65535u, 65536u, 65537u, 200000u}) {
        SCOPED_TRACE(frames);
        Bytes data;
        // Casting i * 0x100 to 16 bits keeps the low byte of i as the high byte, so the left
        // channel reads i modulo 256: frame 300 stores 0x2C00 and reads 44.
        for (size_t i = 0; i < frames; ++i)
            data += u16(static_cast<uint16_t>(i * 0x100)) + u16(0x7777);  // left high byte i, right constant
        expect_left_counts_up(dir.write("b.wav", riff(fmt(2, 16) + chunk("data", data))), frames);
    }
}

// The data ends where its size says, at or across a block boundary, though
// more chunks follow; 24-bit and float frames alike.
TEST(WavSource, DataEndsWhereItsSizeSaysAcrossBlocks)
{
    TempDir dir;
    for (bool is_float : {false, true}) {
        for (size_t frames : {65535u, 65536u, 65537u, 140000u}) {
            SCOPED_TRACE(testing::Message() << (is_float ? "float " : "24-bit ") << frames);
            Bytes data;
            for (size_t i = 0; i < frames; ++i) {
                const auto value = static_cast<int8_t>(i);  // left: i, right constant
                // Each left value survives its encoding: value / 128 as a float gives floor(value)
                // back exactly, and the 24-bit sample carries the byte as its top byte. With kList
                // after the data, the samples must end at the declared size, not at the end of the
                // file.
                data +=
                    is_float ? f32(value / 128.0f) + f32(0.5f) : u24(static_cast<uint8_t>(value) << 16) + u24(0x777777);
            }
            const Bytes format = is_float ? float_fmt(2, 32) : fmt(2, 24);
            expect_left_counts_up(dir.write("b.wav", riff(format + chunk("data", data) + kList)), frames);
        }
    }
}

struct Refusal {
    const char* what;
    Bytes file;
    std::string message;
    int32_t channel = kChannelLeft;  // as -c sets it
};

// What every refusal of an encoding ends with.
const std::string kWhatIsRead =
    "; only 8, 16, 24 or 32-bit PCM and 32 or 64-bit float are read - save it as 16-bit PCM";

// The rows fix the order of the checks. The RIFF and WAVE header comes first. The chunk walk stops
// at the first format chunk it refuses, even with a good one after it. An extensible format needs
// all 40 bytes, both declared and present. A chunk size running past the end stops the walk, so a
// data chunk after it is never found. Tags 2, 7 and 0x55 get a name in the message, other tags
// only their hex value. A -c channel above the channel count is refused with the count.
const Refusal kRefusals[] = {
    {"not RIFF", "RIFX" + u32(0) + "WAVE" + fmt(1, 8) + chunk("data", "x"), "doesn't appear to be a valid wav file"},
    {"not WAVE", "RIFF" + u32(0) + "AVI " + fmt(1, 8) + chunk("data", "x"), "doesn't appear to be a valid wav file"},
    {"shorter than the header", "RIFF" + u32(0) + "WAV", "doesn't appear to be a valid wav file"},
    {"empty file", "", "doesn't appear to be a valid wav file"},
    {"16-bit float", riff(chunk("fmt ", fmt_fields(3, 1, 44100, 16)) + chunk("data", "x")),
     "wav file holds 16-bit float" + kWhatIsRead},
    {"extensible format without its extension",
     riff(chunk("fmt ", fmt_fields(0xFFFE, 2, 44100, 16)) + chunk("data", "x")), "wav file format chunk is incomplete"},
    {"extensible format with a short extension",
     riff(chunk("fmt ", extensible_fields(1, 1, 16, 16).substr(0, 39)) + chunk("data", "x")),
     "wav file format chunk is incomplete"},
    {"file ends inside the extension", riff("fmt " + u32(40) + extensible_fields(1, 1, 16, 16).substr(0, 30)),
     "wav file format chunk is incomplete"},
    {"no channels", riff(chunk("fmt ", fmt_fields(1, 0, 44100, 8)) + chunk("data", "x")),
     "wav file has 0 channels; only files of 1 to 8 channels are read"},
    {"nine channels", riff(chunk("fmt ", fmt_fields(1, 9, 44100, 16)) + chunk("data", "x")),
     "wav file has 9 channels; only files of 1 to 8 channels are read"},
    {"12-bit", riff(fmt(2, 12) + chunk("data", "x")), "wav file holds 12-bit PCM" + kWhatIsRead},
    {"64-bit integers", riff(fmt(1, 64) + chunk("data", "x")), "wav file holds 64-bit PCM" + kWhatIsRead},
    {"ADPCM", riff(chunk("fmt ", fmt_fields(2, 1, 44100, 4) + u16(0)) + chunk("data", "x")),
     "wav file holds ADPCM audio (format tag 0x0002, 4 bits per sample)" + kWhatIsRead},
    {"mu-law", riff(chunk("fmt ", fmt_fields(7, 1, 8000, 8)) + chunk("data", "x")),
     "wav file holds mu-law audio (format tag 0x0007, 8 bits per sample)" + kWhatIsRead},
    {"MP3 in WAV", riff(chunk("fmt ", fmt_fields(0x55, 2, 44100, 0) + u16(0)) + chunk("data", "x")),
     "wav file holds MP3 audio (format tag 0x0055, 0 bits per sample)" + kWhatIsRead},
    {"a tag without a name", riff(chunk("fmt ", fmt_fields(0x1234, 1, 44100, 16)) + chunk("data", "x")),
     "wav file holds audio of format tag 0x1234 (16 bits per sample)" + kWhatIsRead},
    {"extensible mu-law", riff(extensible_fmt(7, 1, 8, 8) + chunk("data", "x")),
     "wav file holds mu-law audio (format tag 0x0007, 8 bits per sample)" + kWhatIsRead},
    {"extensible 12-bit PCM", riff(extensible_fmt(1, 1, 12, 12) + chunk("data", "x")),
     "wav file holds 12-bit PCM" + kWhatIsRead},
    {"extensible 16-bit float", riff(extensible_fmt(3, 1, 16, 16) + chunk("data", "x")),
     "wav file holds 16-bit float" + kWhatIsRead},
    {"extensible with a sub-format GUID of another kind",
     riff(chunk("fmt ", extensible_fields(1, 1, 16, 16, "\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x72"s)) +
          chunk("data", "x")),
     "wav file holds audio of an unknown extensible sub-format (16 bits per sample)" + kWhatIsRead},
    {"extensible with a sub-format of a tag above 16 bits",
     riff(chunk("fmt ", extensible_fields(1, 1, 16, 16, "\x01\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71"s)) +
          chunk("data", "x")),
     "wav file holds audio of an unknown extensible sub-format (16 bits per sample)" + kWhatIsRead},
    {"rate zero", riff(fmt(1, 8, 0) + chunk("data", "x")),
     "wav file has a sample rate of 0; only 1 to 1000000 samples a second are read"},
    {"rate just past the highest", riff(fmt(1, 8, 1000001) + chunk("data", "x")),
     "wav file has a sample rate of 1000001; only 1 to 1000000 samples a second are read"},
    {"rate all ones", riff(fmt(1, 8, 0xFFFFFFFF) + chunk("data", "x")),
     "wav file has a sample rate of 4294967295; only 1 to 1000000 samples a second are read"},
    {"a bad format chunk ends the walk, a good one after it notwithstanding",
     riff(fmt(1, 12) + fmt(1, 8) + chunk("data", "x")), "wav file holds 12-bit PCM" + kWhatIsRead},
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
    {"-c 3 of a stereo file", riff(fmt(2, 16) + chunk("data", "xxxx")),
     "wav file has 2 channels; there is no channel 3 to take with -c", 3},
    {"-c 2 of a mono file", riff(fmt(1, 16) + chunk("data", "xx")),
     "wav file has 1 channel; there is no channel 2 to take with -c", 2},
    {"-c 8 of seven channels", riff(fmt(7, 8) + chunk("data", "xxxxxxx")),
     "wav file has 7 channels; there is no channel 8 to take with -c", 8},
};

CASSORA_PRINT_ROW_AS_WHAT(Refusal)

class WavRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(WavRefusals, MessageAndNothingHeld)
{
    const Refusal& r = GetParam();
    SCOPED_TRACE(r.what);
    TempDir dir;
    WavFileSource source(r.channel);
    EXPECT_FALSE(source.open(dir.write("r.wav", r.file).c_str()));
    // An empty message is shown as (no message), so a refusal that names nothing reads clearly in
    // the failure.
    EXPECT_EQ(source.failure().message.empty() ? "(no message)" : source.failure().message, r.message);
    // A refused open must leave file, samples and frame_buffer null, so nothing from the refused
    // file is held afterwards.
    EXPECT_EQ(source.file, nullptr);
    EXPECT_EQ(source.samples, nullptr);
    EXPECT_EQ(source.frame_buffer, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, WavRefusals, ::testing::ValuesIn(kRefusals), NamedByWhat());

TEST(WavSource, MissingFileSaysSo)
{
    TempDir dir;
    WavFileSource source(kChannelLeft);
    // A file that cannot be opened gives its own message, and failure keeps the system error
    // number, here ENOENT for a missing file.
    EXPECT_FALSE(source.open(dir.path("none.wav").c_str()));
    EXPECT_EQ(source.failure().message, "could not open named file");
    EXPECT_EQ(source.failure().error_number, ENOENT);
}

TEST(WavSource, RefusalsThroughTheProgram)
{
    TempDir dir;
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        const std::string image = dir.path("out.uef");
        const std::string input = dir.write("r.wav", r.file);
        std::vector<std::string> args{"-i", input, "-o", image};
        // kChannelLeft is the default, so -c is passed only for other channels; the refusal rows
        // use plain channel numbers, which to_string writes in the form -c takes.
        if (r.channel != kChannelLeft)
            args.insert(args.end(), {"-c", std::to_string(r.channel)});
        const ProgramRun run = run_cassora(args);
        // Exit code 3, then on stderr the message followed by a colon and the input path, with
        // nothing on stdout and no image file left behind.
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(run.err, std::string("ERROR : ") + r.message + ": " + input + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(file_exists(image));
    }
}

}  // namespace
