#include "synth/wav_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

const synth_test::Chunk* find(const synth_test::Riff& r, const std::string& id)
{
    for (const synth_test::Chunk& c : r.chunks) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

std::vector<std::string> ids(const synth_test::Riff& r)
{
    std::vector<std::string> out;
    for (const synth_test::Chunk& c : r.chunks)
        out.push_back(c.id);
    return out;
}

TEST(WavWriter, FmtFieldsFollowBitsAndChannels)
{
    struct Case {
        int bits, channels;
        uint16_t align;
    };
    const Case cases[] = {
        {8, 1, 1},   // unsigned bytes
        {16, 1, 2},  // signed words
        {8, 2, 2},   // stereo bytes
        {16, 2, 4},  // stereo words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels");
        synth::WavOptions o;
        o.sample_rate = 22050;
        o.bits = c.bits;
        o.channels = c.channels;
        const std::vector<uint8_t> wav = synth::to_wav_bytes(kFive, o);
        const std::optional<synth_test::Riff> r = synth_test::read_riff(wav);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->form, "WAVE");
        EXPECT_EQ(r->size, wav.size() - 8);
        EXPECT_EQ(ids(*r), (std::vector<std::string>{"fmt ", "data"}));
        ASSERT_NE(find(*r, "fmt "), nullptr);
        const synth_test::Chunk& fmt = *find(*r, "fmt ");
        ASSERT_EQ(fmt.size, 16u);
        EXPECT_EQ(le16(wav, fmt.body), 1);  // PCM
        EXPECT_EQ(le16(wav, fmt.body + 2), c.channels);
        EXPECT_EQ(le32(wav, fmt.body + 4), 22050u);
        EXPECT_EQ(le32(wav, fmt.body + 8), 22050u * c.align);
        EXPECT_EQ(le16(wav, fmt.body + 12), c.align);
        EXPECT_EQ(le16(wav, fmt.body + 14), c.bits);
        EXPECT_EQ(find(*r, "data")->size, kFive.size() * c.align);
    }
}

TEST(WavWriter, SampleValuesIn8And16Bits)
{
    synth::WavOptions o;
    o.bits = 8;
    std::vector<uint8_t> wav = synth::to_wav_bytes(kFive, o);
    const std::optional<synth_test::Riff> r8 = synth_test::read_riff(wav);
    ASSERT_TRUE(r8.has_value() && find(*r8, "data"));
    const synth_test::Chunk data8 = *find(*r8, "data");
    EXPECT_EQ(std::vector<uint8_t>(wav.begin() + static_cast<std::ptrdiff_t>(data8.body),
                                   wav.begin() + static_cast<std::ptrdiff_t>(data8.body + data8.size)),
              (std::vector<uint8_t>{1, 64, 128, 192, 255}));
    EXPECT_EQ(wav.size(), data8.body + 5 + 1) << "odd data gets a pad byte";

    o.bits = 16;
    wav = synth::to_wav_bytes(kFive, o);
    const std::optional<synth_test::Riff> r16 = synth_test::read_riff(wav);
    ASSERT_TRUE(r16.has_value() && find(*r16, "data"));
    const synth_test::Chunk data16 = *find(*r16, "data");
    std::vector<int16_t> words;
    for (size_t i = 0; i < 5; ++i)
        words.push_back(static_cast<int16_t>(le16(wav, data16.body + 2 * i)));
    EXPECT_EQ(words, (std::vector<int16_t>{-32767, -16384, 0, 16384, 32767}));
}

TEST(WavWriter, OddLayoutsPutChunksWhereAsked)
{
    struct Case {
        const char* what;
        void (*set)(synth::WavOptions&);
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"plain", [](synth::WavOptions&) {}, {"fmt ", "data"}},
        {"junk before fmt", [](synth::WavOptions& o) { o.chunk_before_fmt = true; }, {"JUNK", "fmt ", "data"}},
        {"fmt after data", [](synth::WavOptions& o) { o.fmt_after_data = true; }, {"data", "fmt "}},
        {"text after data", [](synth::WavOptions& o) { o.text_after_data = true; }, {"fmt ", "data", "LIST"}},
        {"streamed", [](synth::WavOptions& o) { o.streamed = true; }, {"fmt ", "data"}},
        {"everything but streamed",
         [](synth::WavOptions& o) { o.chunk_before_fmt = o.fmt_after_data = o.text_after_data = true; },
         {"JUNK", "data", "fmt ", "LIST"}},
        {"junk then streamed",
         [](synth::WavOptions& o) { o.chunk_before_fmt = o.streamed = true; },
         {"JUNK", "fmt ", "data"}},
    };
    for (int bits : {8, 16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << bits << " bits");
            synth::WavOptions o;
            o.bits = bits;
            c.set(o);
            const std::vector<uint8_t> wav = synth::to_wav_bytes(kFive, o);
            const std::optional<synth_test::Riff> r = synth_test::read_riff(wav);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(ids(*r), c.order);
            EXPECT_EQ(r->size, o.streamed ? 0xFFFFFFFFu : wav.size() - 8);
            ASSERT_NE(find(*r, "data"), nullptr);
            const synth_test::Chunk& data = *find(*r, "data");
            EXPECT_EQ(data.size, o.streamed ? 0xFFFFFFFFu : kFive.size() * static_cast<size_t>(bits / 8));
            EXPECT_EQ(data.length, kFive.size() * static_cast<size_t>(bits / 8)) << "the samples run to the end";
            if (const synth_test::Chunk* list = find(*r, "LIST")) {
                EXPECT_EQ(std::string(wav.begin() + static_cast<std::ptrdiff_t>(list->body),
                                      wav.begin() + static_cast<std::ptrdiff_t>(list->body + 4)),
                          "INFO");
            }
            // Whatever the layout, the samples read back the same.
            const std::vector<float> back = synth_test::wav_channel(wav, 0);
            ASSERT_EQ(back.size(), kFive.size());
            for (size_t i = 0; i < back.size(); ++i)
                EXPECT_NEAR(back[i], kFive[i], 0.01) << i;
        }
    }
}

// The tape goes on the left; the right is either silent or a tone that is clearly not it.
TEST(WavWriter, StereoKeepsTheTapeOnTheLeft)
{
    std::vector<float> left(8000);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = (i / 10) % 2 ? 0.6f : -0.6f;
    for (int bits : {8, 16}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        synth::WavOptions o;
        o.sample_rate = 8000;
        o.bits = bits;
        o.channels = 2;
        o.right = synth::RightChannel::Silence;
        std::vector<uint8_t> wav = synth::to_wav_bytes(left, o);
        std::vector<float> l = synth_test::wav_channel(wav, 0);
        std::vector<float> r = synth_test::wav_channel(wav, 1);
        ASSERT_EQ(l.size(), left.size());
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_NEAR(l[i], left[i], 0.01) << i;
        EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](float x) { return x == 0.0f; }));

        o.right = synth::RightChannel::Other;
        o.other_tone_hz = 1000.0;
        o.other_amplitude = 0.5;
        wav = synth::to_wav_bytes(left, o);
        EXPECT_EQ(synth_test::wav_channel(wav, 0), l) << "the left does not change";
        r = synth_test::wav_channel(wav, 1);
        ASSERT_EQ(r.size(), left.size());
        EXPECT_NEAR(*std::max_element(r.begin(), r.end()), 0.5, 0.01);
        // One second of a 1000 Hz tone.
        EXPECT_NEAR(static_cast<double>(synth_test::rising_crossings(r, 0.0f).size()), 1000.0, 1.0);
    }
}

TEST(WavWriter, RefusesOptionsItCannotWrite)
{
    struct Case {
        const char* what;
        void (*spoil)(synth::WavOptions&);
    };
    const Case cases[] = {
        {"12 bits", [](synth::WavOptions& o) { o.bits = 12; }},
        {"3 channels", [](synth::WavOptions& o) { o.channels = 3; }},
        {"no rate", [](synth::WavOptions& o) { o.sample_rate = 0; }},
        {"streamed, fmt after data", [](synth::WavOptions& o) { o.streamed = o.fmt_after_data = true; }},
        {"streamed, text after data", [](synth::WavOptions& o) { o.streamed = o.text_after_data = true; }},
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
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tapesynth_wav_writer_test.wav";
    ASSERT_TRUE(synth::write_wav(path, kFive, o));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, synth::to_wav_bytes(kFive, o));
    in.close();
    std::filesystem::remove(path);
    EXPECT_FALSE(synth::write_wav(path / "no such directory" / "x.wav", kFive, o));
}

}  // namespace
