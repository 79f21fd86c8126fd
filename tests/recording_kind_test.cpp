// What a file given as a recording is taken for: by its first bytes, by its
// name when they say nothing, and the source that then reads or refuses it.
#include <gtest/gtest.h>

#include <memory>

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/input_kind.h"
#include "sources/recording_kind.h"
#include "sources/refused_source.h"
#include "sources/sndfile_source.h"
#include "tests/support/case_names.h"
#include "tests/support/temp_dir.h"

namespace {

using Kind = RecordingKind;

// size bytes of text, NULs and all.
std::vector<uint8_t> bytes(const char* text, size_t size)
{
    return std::vector<uint8_t>(text, text + size);
}

std::vector<uint8_t> bytes(const char* text)
{
    return bytes(text, std::strlen(text));
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// count frames of MPEG audio with the header given, each of length bytes.
std::vector<uint8_t> mpeg_frames(std::vector<uint8_t> header, size_t length, int count)
{
    std::vector<uint8_t> all;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> frame = header;
        frame.resize(length, 0x55);
        all = all + frame;
    }
    return all;
}

// An ID3v2.4 tag of size bytes after its header (size below 128).
std::vector<uint8_t> id3_tag(uint8_t size, uint8_t flags = 0)
{
    std::vector<uint8_t> tag = bytes("ID3") + std::vector<uint8_t>{4, 0, flags, 0, 0, 0, size};
    tag.resize(10 + size, 0);
    if (flags & 0x10)
        tag = tag + bytes("3DI") + std::vector<uint8_t>{4, 0, flags, 0, 0, 0, size};
    return tag;
}

const std::vector<uint8_t> kMpeg1Layer3 = {0xFF, 0xFB, 0x90, 0x64};  // 128 kbit/s, 44100 Hz: 417 bytes a frame
const std::vector<uint8_t> kMpeg2Layer3 = {0xFF, 0xF3, 0x62, 0xC4};  // 48 kbit/s, 22050 Hz, padded: 157 bytes
const std::vector<uint8_t> kMpeg1Layer1 = {0xFF, 0xFF, 0x50, 0x00};  // 160 kbit/s, 44100 Hz: 43 words of 4 bytes

struct HeadCase {
    const char* what;
    std::vector<uint8_t> head;
    Kind kind;
};

const HeadCase kHeads[] = {
    {"RIFF WAVE", bytes("RIFF\x24\0\0\0WAVEfmt ", 16), Kind::kWav},
    {"RIFF of another form: not a recording we know", bytes("RIFF\x24\0\0\0AVI LIST", 16), Kind::kUnknown},
    {"FLAC", bytes("fLaC\0\0\0\x22", 8), Kind::kFlac},
    {"AIFF",
     bytes("FORM\0\0\0\x40"
           "AIFFCOMM",
           16),
     Kind::kAiff},
    {"AIFC",
     bytes("FORM\0\0\0\x40"
           "AIFCFVER",
           16),
     Kind::kAiff},
    {"IFF of another form",
     bytes("FORM\0\0\0\x40"
           "8SVXVHDR",
           16),
     Kind::kUnknown},
    {"Ogg", bytes("OggS\0\x02\0\0", 8), Kind::kOgg},
    {"an ID3 tag", id3_tag(20) + mpeg_frames(kMpeg1Layer3, 417, 2), Kind::kMp3},
    {"an ID3 size that is not sync-safe", bytes("ID3\4\0\0\0\0\x80\0", 10), Kind::kUnknown},
    {"MPEG-1 layer III frames", mpeg_frames(kMpeg1Layer3, 417, 2), Kind::kMp3},
    {"MPEG-2 layer III frames, padded", mpeg_frames(kMpeg2Layer3, 157, 2), Kind::kMp3},
    {"MPEG-1 layer I frames", mpeg_frames(kMpeg1Layer1, 172, 2), Kind::kMp3},
    // Raw samples at full scale can begin as a frame header does: the second frame decides.
    {"one frame header, then no second where it would begin", mpeg_frames(kMpeg1Layer3, 416, 2), Kind::kUnknown},
    {"frames of two sample rates", mpeg_frames(kMpeg1Layer3, 417, 1) + mpeg_frames({0xFF, 0xFB, 0x94, 0x64}, 417, 1),
     Kind::kUnknown},
    {"a bit rate index that is not allowed", mpeg_frames({0xFF, 0xFB, 0xF0, 0x64}, 417, 2), Kind::kUnknown},
    {"a frame header cut short", {0xFF, 0xFB, 0x90}, Kind::kUnknown},
    // The signature, 0x1A, then the version (2.0).
    {"a CSW file", bytes("Compressed Square Wave\x1A\x02\x00", 25), Kind::kCsw},
    {"a CSW signature without its 0x1A", bytes("Compressed Square Wave\x1B\x02\x00", 25), Kind::kUnknown},
    {"a CSW signature cut short", bytes("Compressed Square Wav"), Kind::kUnknown},
    {"a plain UEF image", bytes("UEF File!\0\x05\0", 12), Kind::kUefImage},
    {"gzip", {0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0, 3}, Kind::kGzip},
    {"gzip's signature with another method", {0x1F, 0x8B, 0x07, 0x00, 0, 0, 0, 0, 0, 3}, Kind::kUnknown},
    {"a ZIP archive", bytes("PK\3\4\x14\0\0\0", 8), Kind::kZip},
    {"an empty ZIP archive", bytes("PK\5\6", 4) + std::vector<uint8_t>(18, 0), Kind::kZip},
    {"a split ZIP archive", bytes("PK\7\x08PK\3\4", 8), Kind::kZip},
    {"raw silence", std::vector<uint8_t>(4096, 0x80), Kind::kUnknown},
    {"nothing", {}, Kind::kUnknown},
    {"a signature cut short", bytes("fLa"), Kind::kUnknown},
};

CASSORA_PRINT_ROW_AS_WHAT(HeadCase)

class KindFromHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(KindFromHead, NamesWhatTheFirstBytesSay)
{
    const HeadCase& c = GetParam();
    EXPECT_EQ(kind_from_head(c.head.data(), c.head.size()), c.kind);
}

INSTANTIATE_TEST_SUITE_P(Table, KindFromHead, ::testing::ValuesIn(kHeads), NamedByWhat());

TEST(Id3Tag, LengthCountsHeaderTagAndFooter)
{
    const std::vector<uint8_t> plain = id3_tag(100);
    EXPECT_EQ(id3_tag_length(plain.data(), plain.size()), 110u);
    const std::vector<uint8_t> footed = id3_tag(100, 0x10);
    EXPECT_EQ(id3_tag_length(footed.data(), footed.size()), 120u);
    // Sync-safe: seven bits a byte.
    const std::vector<uint8_t> large = bytes("ID3\3\0\0\0\0\x01\x7F", 10);
    EXPECT_EQ(id3_tag_length(large.data(), large.size()), 10u + 255u);
}

void write_gzipped(const std::string& path, const std::vector<uint8_t>& data)
{
    gzFile out = gzopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(gzwrite(out, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    EXPECT_EQ(gzclose(out), Z_OK);
}

// Where the first bytes are not all: what follows a tag, what a gzip stream holds, what is no file.
TEST(KindOfFile, LooksPastTagsAndIntoGzip)
{
    TempDir dir;
    const std::vector<uint8_t> flac = bytes("fLaC\0\0\0\x22", 8);
    // The tag is longer than the first bytes looked at.
    const std::vector<uint8_t> long_tag = bytes("ID3\4\0\0\0\0\x40\0", 10) + std::vector<uint8_t>(8192, 0);
    EXPECT_EQ(kind_of_file(dir.write("tagged.flac", long_tag + flac).c_str()), Kind::kFlac);
    EXPECT_EQ(kind_of_file(dir.write("tagged-short", id3_tag(4) + flac).c_str()), Kind::kFlac);
    EXPECT_EQ(kind_of_file(dir.write("tagged.mp3", long_tag + mpeg_frames(kMpeg1Layer3, 417, 2)).c_str()), Kind::kMp3);
    EXPECT_EQ(kind_of_file(dir.write("cut-tag", bytes("ID3\4\0\0\0\0\x40\0", 10)).c_str()), Kind::kMp3);

    write_gzipped(dir.path("image.uef"), bytes("UEF File!\0\x05\0", 12));
    EXPECT_EQ(kind_of_file(dir.path("image.uef").c_str()), Kind::kUefImage);
    write_gzipped(dir.path("tape.wav.gz"), bytes("RIFF\x24\0\0\0WAVEfmt ", 16));
    EXPECT_EQ(kind_of_file(dir.path("tape.wav.gz").c_str()), Kind::kGzip);

    EXPECT_EQ(kind_of_file(dir.path("none.flac").c_str()), Kind::kUnknown);
    EXPECT_EQ(kind_of_file(dir.root().c_str()), Kind::kUnknown);
}

struct NameCase {
    const char* name;
    Kind kind;
};

TEST(KindFromName, TheExtensionInAnyCase)
{
    const NameCase cases[] = {
        {"t.wav", Kind::kWav},
        {"T.WAV", Kind::kWav},
        {"t.flac", Kind::kFlac},
        {"t.FLAC", Kind::kFlac},
        {"t.aif", Kind::kAiff},
        {"t.aiff", Kind::kAiff},
        {"t.AIFC", Kind::kAiff},
        {"t.ogg", Kind::kOgg},
        {"t.oga", Kind::kOgg},
        {"t.Opus", Kind::kOgg},
        {"t.mp3", Kind::kMp3},
        {"t.voc", Kind::kVoc},
        {"t.raw", Kind::kUnknown},
        {"tape", Kind::kUnknown},
        {"tape.", Kind::kUnknown},
        // The last dot decides, and a dot in a folder's name is no extension.
        {"a.flac.wav", Kind::kWav},
        {"d.flac/tape", Kind::kUnknown},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(kind_from_name(c.name), c.kind) << c.name;
}

// The source each input gets: its content first, then its name.
TEST(SourceForInput, ContentFirstThenName)
{
    TempDir dir;
    const std::vector<uint8_t> wav = bytes("RIFF\x24\0\0\0WAVEfmt ", 16);
    const std::vector<uint8_t> flac = bytes("fLaC\0\0\0\x22", 8);
    const std::vector<uint8_t> uef = bytes("UEF File!\0\x05\0", 12);
    struct Row {
        const char* what;
        const char* name;
        const std::vector<uint8_t>* content;  // null: no such file
        InputKind source;
        Kind kind;  // for the libsndfile source: what it names; for the refused one: what it refuses
    };
    const std::vector<uint8_t> empty, zip = bytes("PK\3\4");
    const std::vector<uint8_t> csw = bytes("Compressed Square Wave\x1A\x01\x01", 25);
    const Row rows[] = {
        {"a FLAC named raw", "t.raw", &flac, InputKind::kSndfile, Kind::kFlac},
        {"a FLAC without an extension", "t", &flac, InputKind::kSndfile, Kind::kFlac},
        {"a FLAC named wav", "t.wav", &flac, InputKind::kSndfile, Kind::kFlac},
        {"a WAV named flac", "t.flac", &wav, InputKind::kWav, Kind::kWav},
        {"a WAV named voc", "t.voc", &wav, InputKind::kWav, Kind::kWav},
        {"a missing MP3: by its name", "none.mp3", nullptr, InputKind::kSndfile, Kind::kMp3},
        {"an empty Opus file: by its name", "empty.opus", &empty, InputKind::kSndfile, Kind::kOgg},
        {"an empty file without an extension: raw", "empty", &empty, InputKind::kRaw, Kind::kUnknown},
        {"a UEF image named as a recording", "tape.wav", &uef, InputKind::kRefused, Kind::kUefImage},
        {"a ZIP archive", "tape.zip", &zip, InputKind::kRefused, Kind::kZip},
        {"a CSW file named wav", "tape.wav", &csw, InputKind::kCsw, Kind::kCsw},
        {"a CSW file without an extension", "tape", &csw, InputKind::kCsw, Kind::kCsw},
        // Only its signature tells a CSW file: a name alone is raw samples.
        {"an empty file named csw: raw", "empty.csw", &empty, InputKind::kRaw, Kind::kUnknown},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = r.content ? dir.write(r.name, *r.content) : dir.path(r.name);
        EXPECT_EQ(input_kind(path.c_str()), r.source);
        const std::unique_ptr<SoundSource> source = make_source(path.c_str(), Settings{});
        if (r.source == InputKind::kSndfile) {
            const auto* coded = dynamic_cast<const SndfileSource*>(source.get());
            ASSERT_NE(coded, nullptr);
            EXPECT_EQ(coded->kind, r.kind);
        }
        if (r.source == InputKind::kRefused) {
            const auto* refused = dynamic_cast<const RefusedSource*>(source.get());
            ASSERT_NE(refused, nullptr);
            EXPECT_STREQ(refused->refusal, not_a_recording(r.kind));
        }
    }
}

// The channel -c chose reaches the recordings read through libsndfile.
TEST(SourceForInput, TheChannelChoiceApplies)
{
    TempDir dir;
    const std::string path = dir.write("t.flac", bytes("fLaC"));
    for (int32_t channel : {kChannelMix, 3, kChannelLeft}) {
        Settings settings;
        settings.channel = channel;
        const std::unique_ptr<SoundSource> source = make_source(path.c_str(), settings);
        const auto* coded = dynamic_cast<const SndfileSource*>(source.get());
        ASSERT_NE(coded, nullptr);
        EXPECT_EQ(coded->channel_choice, channel);
    }
}

}  // namespace
