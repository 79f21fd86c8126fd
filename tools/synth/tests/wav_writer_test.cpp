/*
 * Tests to_wav_bytes and write_wav by reading their output back through the tests' own RIFF
 * reader. The tests cover format chunk fields for each encoding, width and channel count, exact
 * stored sample values, chunk order and size-field variants, which channel holds the tape, mixed
 * channels, refused options, and writing to a file. Most cases encode the same five samples in
 * kFive, so data sizes come out as 5 × block align. The samples are then decoded by wav_channel
 * and compared with the input.
 */
#include "synth/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/riff_reader.h"
#include "tests/test_decoder.h"

namespace {

using synth_test::le16;
using synth_test::le32;

// Five samples: an odd count, so 8-bit mono data needs a pad byte.
const std::vector<float> kFive = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};

// The bytes of the sub-format GUID after its tag: the same for PCM and float.
const std::vector<uint8_t> kGuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Returns the first chunk with the given id, or nullptr. Callers that dereference the result
// without a check rely on the writer always emitting that chunk.
const synth_test::Chunk* find(const synth_test::Riff& r, const std::string& id)
{
    for (const synth_test::Chunk& c : r.chunks) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// Collects the chunk ids in file order, so a whole layout can be compared in one expectation.
std::vector<std::string> ids(const synth_test::Riff& r)
{
    std::vector<std::string> out;
    for (const synth_test::Chunk& c : r.chunks)
        out.push_back(c.id);
    return out;
}

// Copies count bytes starting at at; the caller must keep the range inside wav.
std::vector<uint8_t> bytes_at(const std::vector<uint8_t>& wav, size_t at, size_t count)
{
    return {wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

// Fixes the rate at 22050 Hz, so the expected byte rate is always 22050 × block align.
synth::WavOptions wav(synth::Encoding encoding, int bits, int channels, bool extensible)
{
    synth::WavOptions o;
    o.sample_rate = 22050;
    o.encoding = encoding;
    o.bits = bits;
    o.channels = channels;
    o.extensible = extensible;
    return o;
}

TEST(WavWriter, FmtFieldsFollowEncodingBitsAndChannels)
{
    using synth::Encoding;
    struct Case {
        synth::WavOptions o;
        uint16_t tag;       // as stored
        uint32_t fmt_size;  // 16 plain PCM, 18 plain float, 40 extensible
        uint16_t align;
    };
    // Block align is channels × bits / 8. For example, 24-bit audio with four channels gives 3 × 4
    // = 12, and 32-bit float with eight channels gives 32.
    const Case cases[] = {
        {wav(Encoding::Integer, 8, 1, false), 1, 16, 1},        // unsigned bytes
        {wav(Encoding::Integer, 16, 1, false), 1, 16, 2},       // signed words
        {wav(Encoding::Integer, 8, 2, false), 1, 16, 2},        // stereo bytes
        {wav(Encoding::Integer, 16, 2, false), 1, 16, 4},       // stereo words
        {wav(Encoding::Integer, 24, 2, false), 1, 16, 6},       // three bytes a sample
        {wav(Encoding::Integer, 32, 1, false), 1, 16, 4},       // four
        {wav(Encoding::Float, 32, 2, false), 3, 18, 8},         // float, with an empty extension
        {wav(Encoding::Float, 64, 1, false), 3, 18, 8},         // double
        {wav(Encoding::Integer, 16, 1, true), 0xFFFE, 40, 2},   // extensible PCM
        {wav(Encoding::Integer, 24, 4, true), 0xFFFE, 40, 12},  // four channels
        {wav(Encoding::Float, 32, 8, true), 0xFFFE, 40, 32},    // extensible float, eight channels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.o.bits << " bits, " << c.o.channels << " channels, tag " << c.tag);
        const std::vector<uint8_t> wav = synth::to_wav_bytes(kFive, c.o);
        const std::optional<synth_test::Riff> r = synth_test::read_riff(wav);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->form, "WAVE");
        // The RIFF size counts everything after its own 8-byte header.
        EXPECT_EQ(r->size, wav.size() - 8);
        EXPECT_EQ(ids(*r), (std::vector<std::string>{"fmt ", "data"}));
        const synth_test::Chunk& fmt = *find(*r, "fmt ");
        ASSERT_EQ(fmt.size, c.fmt_size);
        EXPECT_EQ(le16(wav, fmt.body), c.tag);
        EXPECT_EQ(le16(wav, fmt.body + 2), c.o.channels);
        EXPECT_EQ(le32(wav, fmt.body + 4), 22050u);
        // The byte rate is the sample rate times the block align: at 16-bit stereo, 22050 × 4 =
        // 88200.
        EXPECT_EQ(le32(wav, fmt.body + 8), 22050u * c.align);
        EXPECT_EQ(le16(wav, fmt.body + 12), c.align);
        EXPECT_EQ(le16(wav, fmt.body + 14), c.o.bits);
        // A plain float format chunk is 18 bytes long, ending in a zero extension size.
        if (c.fmt_size == 18) {
            EXPECT_EQ(le16(wav, fmt.body + 16), 0);  // no extension
        }
        if (c.o.extensible) {
            EXPECT_EQ(le16(wav, fmt.body + 16), 22);                                       // extension size
            EXPECT_EQ(le16(wav, fmt.body + 18), c.o.bits);                                 // valid bits
            // The channel mask sets the lowest channels bits: four channels give 0xF, and eight
            // give 0xFF.
            EXPECT_EQ(le32(wav, fmt.body + 20), (1u << c.o.channels) - 1);                 // channel mask
            // The sub-format tag matches what the plain form would store: 3 for float, 1 for
            // integer.
            EXPECT_EQ(le16(wav, fmt.body + 24), c.o.encoding == Encoding::Float ? 3 : 1);  // sub-format tag
            EXPECT_EQ(bytes_at(wav, fmt.body + 26, 14), kGuidTail);
        }
        // The data size counts only the samples (five frames × align) and never the pad byte.
        EXPECT_EQ(find(*r, "data")->size, kFive.size() * c.align);
    }
}

TEST(WavWriter, SampleValuesInEveryWidth)
{
    using synth::Encoding;
    struct Case {
        synth::WavOptions o;
        std::vector<int64_t> values;  // integers as stored (8-bit unsigned), floats' bits
    };
    // The expected values scale each sample by 2^(bits-1) - 1 and round halves away from zero. For
    // 8 bits, 128 is added afterwards: -0.5 × 127 = -63.5, which rounds to -64, giving 64. For 16
    // bits, -16383.5 rounds to -16384.
    const Case cases[] = {
        {wav(Encoding::Integer, 8, 1, false), {1, 64, 128, 192, 255}},
        {wav(Encoding::Integer, 16, 1, false), {-32767, -16384, 0, 16384, 32767}},
        // Halves round away from zero.
        {wav(Encoding::Integer, 24, 1, false), {-8388607, -4194304, 0, 4194304, 8388607}},
        {wav(Encoding::Integer, 32, 1, true), {-2147483647, -1073741824, 0, 1073741824, 2147483647}},
        // Floats hold the 24-bit samples over 2^23, as a recorder's converter gives them.
        {wav(Encoding::Float, 32, 1, false),
         {std::bit_cast<uint32_t>(-8388607.0f / 8388608), std::bit_cast<uint32_t>(-0.5f), 0,
          std::bit_cast<uint32_t>(0.5f), std::bit_cast<uint32_t>(8388607.0f / 8388608)}},
        {wav(Encoding::Float, 64, 1, false),
         {static_cast<int64_t>(std::bit_cast<uint64_t>(-8388607.0 / 8388608)),
          static_cast<int64_t>(std::bit_cast<uint64_t>(-0.5)), 0, static_cast<int64_t>(std::bit_cast<uint64_t>(0.5)),
          static_cast<int64_t>(std::bit_cast<uint64_t>(8388607.0 / 8388608))}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.o.bits << " bits");
        const std::vector<uint8_t> wav = synth::to_wav_bytes(kFive, c.o);
        const std::optional<synth_test::Riff> r = synth_test::read_riff(wav);
        // Checking find inside the assertion keeps the dereference on the next line from running
        // on a null pointer.
        ASSERT_TRUE(r.has_value() && find(*r, "data"));
        const synth_test::Chunk data = *find(*r, "data");
        const size_t width = static_cast<size_t>(c.o.bits / 8);
        ASSERT_EQ(data.size, kFive.size() * width);
        std::vector<int64_t> values;
        // Each sample is rebuilt little-endian from its top byte down. Integers wider than one
        // byte are sign-extended when the top bit is set: a 16-bit 0xC000 is 49152 - 65536 =
        // -16384. Floats keep their raw bit patterns.
        for (size_t at = data.body; at < data.body + data.size; at += width) {
            uint64_t v = 0;
            for (size_t i = width; i-- > 0;)
                v = v << 8 | wav[at + i];
            const bool sign_extend = c.o.encoding == Encoding::Integer && width > 1 && (v >> (8 * width - 1)) != 0;
            values.push_back(sign_extend ? static_cast<int64_t>(v) - (int64_t{1} << (8 * width))
                                         : static_cast<int64_t>(v));
        }
        EXPECT_EQ(values, c.values);
        if (width == 1) {
            // Five 8-bit samples make an odd data size, so exactly one pad byte ends the file.
            EXPECT_EQ(wav.size(), data.body + 5 + 1) << "odd data gets a pad byte";
        }
    }
    // A third, which no float holds, is the nearest 24-bit sample: round(8388607 / 3) over 2^23.
    const std::vector<float> third = {1.0f / 3};
    for (int bits : {32, 64}) {
        SCOPED_TRACE(bits);
        const std::vector<uint8_t> bytes = synth::to_wav_bytes(third, wav(Encoding::Float, bits, 1, false));
        const double expected = 2796202.0 / 8388608;
        if (bits == 32) {
            // A single 4-byte sample is even in size, so there is no pad byte and the sample is
            // the last four bytes of the file.
            EXPECT_EQ(le32(bytes, bytes.size() - 4), std::bit_cast<uint32_t>(static_cast<float>(expected)));
        } else {
            EXPECT_EQ(synth_test::le64(bytes, bytes.size() - 8), std::bit_cast<uint64_t>(expected));
        }
    }
}

TEST(WavWriter, OddLayoutsPutChunksWhereAsked)
{
    using synth::DataSize;
    struct Case {
        const char* what;
        void (*set)(synth::WavOptions&);
        std::vector<std::string> order;
    };
    // Each case changes the default options through a lambda with no captures, which converts to
    // the plain function pointer in Case.
    const Case cases[] = {
        {"plain", [](synth::WavOptions&) {}, {"fmt ", "data"}},
        {"junk before fmt", [](synth::WavOptions& o) { o.chunk_before_fmt = true; }, {"JUNK", "fmt ", "data"}},
        {"odd chunk before data",
         [](synth::WavOptions& o) { o.odd_chunk_before_data = true; },
         {"fmt ", "iXML", "data"}},
        {"fmt after data", [](synth::WavOptions& o) { o.fmt_after_data = true; }, {"data", "fmt "}},
        {"text after data", [](synth::WavOptions& o) { o.text_after_data = true; }, {"fmt ", "data", "LIST"}},
        {"tags after data", [](synth::WavOptions& o) { o.tags_after_data = true; }, {"fmt ", "data", "id3 ", "cue "}},
        {"data size unknown", [](synth::WavOptions& o) { o.data_size = DataSize::Unknown; }, {"fmt ", "data"}},
        {"data size zero", [](synth::WavOptions& o) { o.data_size = DataSize::Zero; }, {"fmt ", "data"}},
        {"data size past the end", [](synth::WavOptions& o) { o.data_size = DataSize::PastTheEnd; }, {"fmt ", "data"}},
        {"everything with an exact size",
         [](synth::WavOptions& o) {
             o.chunk_before_fmt = o.odd_chunk_before_data = o.fmt_after_data = o.text_after_data = o.tags_after_data =
                 true;
         },
         {"JUNK", "iXML", "data", "fmt ", "LIST", "id3 ", "cue "}},
        {"junk then size unknown",
         [](synth::WavOptions& o) {
             o.chunk_before_fmt = true;
             o.data_size = DataSize::Unknown;
         },
         {"JUNK", "fmt ", "data"}},
    };
    // Every layout is tried at 8 bits (five samples make odd data) and at 16 bits, both with and
    // without pad bytes.
    for (int bits : {8, 16}) {
        for (bool padded : {true, false}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.what << ", " << bits << " bits" << (padded ? "" : ", no pad"));
                synth::WavOptions o;
                o.bits = bits;
                o.pad_odd_chunks = padded;
                c.set(o);
                const std::vector<uint8_t> wav = synth::to_wav_bytes(kFive, o);
                // Read back as written: stepping over pad bytes only where there are some.
                const std::optional<synth_test::Riff> r = synth_test::read_riff(wav, padded);
                ASSERT_TRUE(r.has_value());
                EXPECT_EQ(ids(*r), c.order);
                ASSERT_NE(find(*r, "data"), nullptr);
                const synth_test::Chunk& data = *find(*r, "data");
                const size_t bytes = kFive.size() * static_cast<size_t>(bits / 8);
                // This table is indexed by the numeric value of data_size. The entries are the
                // exact size, 0xFFFFFFFF, 0, and the exact size plus 2^20 (1048576) for a size
                // that runs past the end.
                const uint32_t sizes[] = {static_cast<uint32_t>(bytes), 0xFFFFFFFFu, 0u,
                                          static_cast<uint32_t>(bytes + (1 << 20))};
                EXPECT_EQ(data.size, sizes[static_cast<int>(o.data_size)]);
                // The RIFF size follows the same variants, with the past-the-end case also
                // overshooting by 2^20.
                const uint32_t riff_sizes[] = {static_cast<uint32_t>(wav.size() - 8), 0xFFFFFFFFu, 0u,
                                               static_cast<uint32_t>(wav.size() - 8 + (1 << 20))};
                EXPECT_EQ(r->size, riff_sizes[static_cast<int>(o.data_size)]);
                // For the open-ended variants, read_riff takes the length from the end of the
                // file. All of the samples must still be there, with nothing else after them.
                EXPECT_EQ(data.length, bytes) << "the samples are all there";
                if (const synth_test::Chunk* list = find(*r, "LIST")) {
                    EXPECT_EQ(bytes_at(wav, list->body, 4), (std::vector<uint8_t>{'I', 'N', 'F', 'O'}));
                }
                if (const synth_test::Chunk* id3 = find(*r, "id3 ")) {
                    EXPECT_EQ(bytes_at(wav, id3->body, 3), (std::vector<uint8_t>{'I', 'D', '3'}));
                    // The ID3 chunk here has an odd size, so this case is what exercises the
                    // padded and unpadded readings.
                    EXPECT_EQ(id3->size % 2, 1u) << "an odd size, to need a pad byte";
                }
                if (const synth_test::Chunk* ixml = find(*r, "iXML")) {
                    EXPECT_EQ(ixml->size % 2, 1u);
                }
                // Whatever the layout, the samples read back the same.
                const std::vector<float> back = synth_test::wav_channel(wav, 0, padded);
                ASSERT_EQ(back.size(), kFive.size());
                for (size_t i = 0; i < back.size(); ++i)
                    EXPECT_NEAR(back[i], kFive[i], 0.01) << i;
            }
        }
    }
}

// The tape goes on the channel asked for; the others are silent or a tone that is clearly not it.
TEST(WavWriter, ChannelsHoldTheTapeWhereAsked)
{
    // A square wave of ±0.4 that flips every 10 samples: 400 Hz at 8000 Hz.
    std::vector<float> tape(8000);
    for (size_t i = 0; i < tape.size(); ++i)
        tape[i] = (i / 10) % 2 ? 0.4f : -0.4f;
    struct Case {
        int bits;
        synth::Encoding encoding;
        int channels, tape_channel;
    };
    const Case cases[] = {
        {8, synth::Encoding::Integer, 2, 0},   // the left of two
        {16, synth::Encoding::Integer, 2, 0},  // the left of two, words
        {16, synth::Encoding::Integer, 2, 1},  // the right
        {24, synth::Encoding::Integer, 4, 2},  // the third of four
        {32, synth::Encoding::Float, 8, 7},    // the last of eight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, channel " << c.tape_channel << " of " << c.channels);
        synth::WavOptions o = wav(c.encoding, c.bits, c.channels, false);
        o.sample_rate = 8000;
        o.tape_channel = c.tape_channel;
        o.others = synth::OtherChannels::Silence;
        std::vector<uint8_t> bytes = synth::to_wav_bytes(tape, o);
        // wav_channel uses its default padded = true here; this layout has no odd chunk before the
        // data, so padding does not matter.
        const std::vector<float> on_tape = synth_test::wav_channel(bytes, c.tape_channel);
        ASSERT_EQ(on_tape.size(), tape.size());
        for (size_t i = 0; i < tape.size(); ++i)
            ASSERT_NEAR(on_tape[i], tape[i], 0.01) << i;
        for (int other = 0; other < c.channels; ++other) {
            if (other == c.tape_channel)
                continue;
            const std::vector<float> silent = synth_test::wav_channel(bytes, other);
            // With Silence, every other channel must hold exactly zero in every sample.
            EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float x) { return x == 0.0f; })) << other;
        }

        // The same options apart from the other channels, so the tape channel must decode to the
        // same values as before.
        o.others = synth::OtherChannels::Other;
        o.other_tone_hz = 1000.0;
        o.other_amplitude = 0.5;
        bytes = synth::to_wav_bytes(tape, o);
        EXPECT_EQ(synth_test::wav_channel(bytes, c.tape_channel), on_tape) << "the tape does not change";
        const std::vector<float> toned = synth_test::wav_channel(bytes, c.tape_channel == 0 ? 1 : 0);
        ASSERT_EQ(toned.size(), tape.size());
        // The tone's peak must sit at the chosen amplitude of 0.5.
        EXPECT_NEAR(*std::max_element(toned.begin(), toned.end()), 0.5, 0.01);
        // One second of a 1000 Hz tone.
        EXPECT_NEAR(static_cast<double>(synth_test::rising_crossings(toned, 0.0f).size()), 1000.0, 1.0);
    }
}

// Mixed: each channel is far from the tape, their mean is the tape.
TEST(WavWriter, MixedChannelsCancelInTheirMean)
{
    std::vector<float> tape(8000);
    for (size_t i = 0; i < tape.size(); ++i)
        tape[i] = (i / 10) % 2 ? 0.4f : -0.4f;
    for (int channels : {2, 3, 4}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        synth::WavOptions o = wav(synth::Encoding::Integer, 16, channels, false);
        o.sample_rate = 8000;
        // Mixed fills every channel, including the tape channel, with signals that differ from the
        // tape but average to it.
        o.others = synth::OtherChannels::Mixed;
        o.other_amplitude = 0.5;
        const std::vector<uint8_t> bytes = synth::to_wav_bytes(tape, o);
        std::vector<double> sum(tape.size());
        for (int c = 0; c < channels; ++c) {
            const std::vector<float> one = synth_test::wav_channel(bytes, c);
            ASSERT_EQ(one.size(), tape.size());
            double farthest = 0.0;
            for (size_t i = 0; i < tape.size(); ++i) {
                sum[i] += one[i];
                farthest = std::max(farthest, std::abs(one[i] - static_cast<double>(tape[i])));
            }
            // Each channel must stray more than 0.45 from the tape somewhere, so no single channel
            // carries the tape by itself.
            EXPECT_GT(farthest, 0.45) << "channel " << c << " alone is not the tape";
        }
        for (size_t i = 0; i < tape.size(); ++i)
            ASSERT_NEAR(sum[i] / channels, tape[i], 0.001) << i;
    }
}

TEST(WavWriter, RefusesOptionsItCannotWrite)
{
    struct Case {
        const char* what;
        void (*spoil)(synth::WavOptions&);
    };
    // Each case changes one thing from the default options, and every one must throw
    // std::invalid_argument.
    const Case cases[] = {
        {"12 bits", [](synth::WavOptions& o) { o.bits = 12; }},
        {"64-bit integers", [](synth::WavOptions& o) { o.bits = 64; }},
        {"16-bit floats",
         [](synth::WavOptions& o) {
             o.encoding = synth::Encoding::Float;
             o.bits = 16;
         }},
        {"no channels", [](synth::WavOptions& o) { o.channels = 0; }},
        {"9 channels", [](synth::WavOptions& o) { o.channels = 9; }},
        {"tape on a channel past the last",
         [](synth::WavOptions& o) {
             o.channels = 2;
             o.tape_channel = 2;
         }},
        {"mixed with one channel", [](synth::WavOptions& o) { o.others = synth::OtherChannels::Mixed; }},
        {"no rate", [](synth::WavOptions& o) { o.sample_rate = 0; }},
        {"size unknown, fmt after data",
         [](synth::WavOptions& o) {
             // An open-ended data size cannot have chunks after the data: a reader running the
             // data to the end of the file would take those chunks as samples.
             o.data_size = synth::DataSize::Unknown;
             o.fmt_after_data = true;
         }},
        {"size zero, text after data",
         [](synth::WavOptions& o) {
             o.data_size = synth::DataSize::Zero;
             o.text_after_data = true;
         }},
        {"size past the end, tags after data",
         [](synth::WavOptions& o) {
             o.data_size = synth::DataSize::PastTheEnd;
             o.tags_after_data = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        synth::WavOptions o;
        c.spoil(o);
        EXPECT_THROW(synth::to_wav_bytes(kFive, o), std::invalid_argument);
    }
}

TEST(WavWriter, FileHoldsTheSameBytesAndBadPathsFail)
{
    synth::WavOptions o;
    o.text_after_data = true;
    // A fixed name in the temporary directory; the file is removed again once it has been
    // compared.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tapesynth_wav_writer_test.wav";
    ASSERT_TRUE(synth::write_wav(path, kFive, o));
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file byte by byte into a vector, to compare with the in-memory result.
    const std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, synth::to_wav_bytes(kFive, o));
    // The stream is closed first so that the remove call on the next line works on an unopened
    // file.
    in.close();
    std::filesystem::remove(path);
    // The path goes through a directory that does not exist, and write_wav must report this by
    // returning false.
    EXPECT_FALSE(synth::write_wav(path / "no such directory" / "x.wav", kFive, o));
}

}  // namespace
