// Recordings kept in other formats than WAV, saved by sox (opusenc for Opus)
// from a WAV file of a synthesised tape: read through libsndfile, they give
// the WAV's samples when lossless and its blocks when not; and files that are
// no recording at all are refused by name.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "sources/sndfile_source.h"
#include "sources/wav_file_source.h"
#include "synth/wav_writer.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using synth::Encoding;
using synth::OtherChannels;

// How a format is made from a WAV file, $IN, into $OUT.
struct Format {
    const char* what;
    const char* extension;
    const char* command;
    bool lossless;
};

const Format kFormats[] = {
    {"FLAC", "flac", "sox $IN $OUT", true},       {"AIFF", "aiff", "sox $IN $OUT", true},
    {"Ogg Vorbis", "ogg", "sox $IN $OUT", false}, {"Ogg Opus", "opus", "opusenc --quiet $IN $OUT", false},
    {"MP3", "mp3", "sox $IN $OUT", false},
};

std::string replaced(std::string text, const std::string& word, const std::string& by)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
        text.replace(at, word.size(), by);
    return text;
}

// Makes output from the WAV file input with command; a failure when the tool is missing or fails.
void make_recording(const std::string& command, const std::string& input, const std::string& output)
{
    const std::string line =
        replaced(replaced(command, "$IN", shell_quote(input)), "$OUT", shell_quote(output)) + " 2>&1";
    ASSERT_EQ(run_shell(line), 0) << line << "\n(tools/install-deps test installs sox, libsox-fmt-mp3 and opus-tools)";
    ASSERT_TRUE(file_exists(output)) << line;
}

// The recordings of this file need libsndfile, and the tools that make them are not there under wine.
#define SKIP_WITHOUT_SNDFILE() \
    if (!sndfile_available())  \
    GTEST_SKIP() << "this build reads no FLAC, AIFF, Ogg or MP3 (their refusals are tested below)"

// Every sample a source gives after opening path.
std::vector<int8_t> samples_of(SoundSource& source, const std::string& path, int32_t& rate)
{
    std::vector<int8_t> got;
    EXPECT_TRUE(source.open(path.c_str())) << path << ": " << source.failure().message;
    rate = source.get_sample_rate();
    while (!source.at_end())
        got.push_back(source.next_sample());
    EXPECT_EQ(source.next_sample(), -1);
    source.close();
    return got;
}

struct LosslessCase {
    const char* what;
    synth::WavOptions wav;
    const char* command;  // from the WAV file $IN to the recording $OUT
    const char* extension;
};

const LosslessCase kLossless[] = {
    {"8-bit mono FLAC", {.sample_rate = 22050, .bits = 8}, "sox $IN $OUT", "flac"},
    {"16-bit stereo FLAC, another tone on the right",
     {.channels = 2, .others = OtherChannels::Other},
     "sox $IN $OUT",
     "flac"},
    {"24-bit FLAC of 4 channels, the tape in their mean",
     {.sample_rate = 48000, .bits = 24, .channels = 4, .others = OtherChannels::Mixed, .other_amplitude = 0.55},
     "sox $IN $OUT",
     "flac"},
    {"8-bit stereo AIFF, the tape on the right",
     {.bits = 8, .channels = 2, .tape_channel = 1, .others = OtherChannels::Other},
     "sox $IN $OUT",
     "aiff"},
    {"16-bit stereo AIFF", {.channels = 2, .others = OtherChannels::Other}, "sox $IN $OUT", "aiff"},
    {"24-bit AIFC of 3 channels", {.bits = 24, .channels = 3, .others = OtherChannels::Other}, "sox $IN $OUT", "aifc"},
    {"32-bit float stereo AIFC",
     {.encoding = Encoding::Float, .bits = 32, .channels = 2, .others = OtherChannels::Mixed},
     "sox $IN -e floating-point $OUT",
     "aifc"},
};

CASSORA_PRINT_ROW_AS_WHAT(LosslessCase)

class LosslessRecording : public ::testing::TestWithParam<LosslessCase> {};

// The same samples as the WAV reader's, for every channel choice, and the same levels on the channels.
TEST_P(LosslessRecording, GivesTheSamplesOfTheWav)
{
    SKIP_WITHOUT_SNDFILE();
    const LosslessCase& c = GetParam();
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_TRUE(write_file(dir.path("t.wav"), small_tape(c.wav.sample_rate).wav(c.wav)));
    make_recording(c.command, dir.path("t.wav"), dir.path(std::string("t.") + c.extension));

    std::vector<int32_t> choices = {kChannelLeft, kChannelRight, kChannelMix};
    for (int32_t n = 2; n <= c.wav.channels; ++n)
        choices.push_back(n);
    for (int32_t choice : choices) {
        SCOPED_TRACE("channel choice " + std::to_string(choice));
        WavFileSource wav(choice);
        SndfileSource other(kind_from_name((std::string("t.") + c.extension).c_str()), choice);
        int32_t wav_rate = 0, other_rate = 0;
        const std::vector<int8_t> expected = samples_of(wav, dir.path("t.wav"), wav_rate);
        const std::vector<int8_t> got = samples_of(other, dir.path(std::string("t.") + c.extension), other_rate);
        EXPECT_EQ(other_rate, wav_rate);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the samples differ";
        EXPECT_EQ(other.levels.other_channel, wav.levels.other_channel);
        EXPECT_EQ(other.levels.used_peak, wav.levels.used_peak);
        EXPECT_EQ(other.levels.other_peak, wav.levels.other_peak);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LosslessRecording, ::testing::ValuesIn(kLossless), NamedByWhat());

constexpr int kRate = 44100;
constexpr const char* kWhole = "Wrote $DIR/out.uef: 2 files in 3 blocks; every file came through whole.\n";

// Each format, named with its extension and without: the blocks of the WAV it
// was made from. Lossless ones give the same image and the same progress
// lines; what lossy codecs add to the waveform may show as noise between
// files.
TEST(RecordingFormats, TheBlocksOfTheWavTheyWereMadeFrom)
{
    SKIP_WITHOUT_SNDFILE();
    TempDir dir;
    const std::string wav = dir.write("tape.wav", small_tape(kRate).wav({.bits = 16, .channels = 2}));
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.what);
        const std::string named = dir.path(std::string("tape.") + f.extension);
        make_recording(f.command, wav, named);
        const ProgramRun from_wav = run_cassora({"-i", wav, "-o", dir.path("wav.uef")});
        ASSERT_EQ(from_wav.exit_code, 0) << from_wav.err;

        const std::string unnamed = dir.write(std::string("tape-") + f.extension, read_file(named));
        for (const std::string& input : {named, unnamed}) {
            SCOPED_TRACE(input);
            const ProgramRun run = run_cassora({"-i", input, "-o", dir.path("out.uef")});
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), in_dir(kWhole, dir.root()));
            EXPECT_EQ(image_blocks(dir.path("out.uef")), image_blocks(dir.path("wav.uef")));
            if (f.lossless) {
                EXPECT_EQ(run.out, from_wav.out);
                EXPECT_EQ(decompressed(dir.path("out.uef")), decompressed(dir.path("wav.uef")));
            }
        }
    }
}

// A stereo FLAC with the tape on its right channel: -c r takes it, and
// without it the advice says so; a channel it lacks is refused.
TEST(RecordingFormats, TheChannelOfAStereoFlac)
{
    SKIP_WITHOUT_SNDFILE();
    TempDir dir;
    ASSERT_TRUE(write_file(dir.path("right.wav"), small_tape(kRate).wav({.channels = 2, .tape_channel = 1})));
    make_recording("sox $IN $OUT", dir.path("right.wav"), dir.path("right.flac"));

    const ProgramRun left = run_cassora({"-i", dir.path("right.flac"), "-o", dir.path("out.uef")});
    EXPECT_EQ(left.exit_code, 6);
    EXPECT_EQ(left.err, in_dir("ERROR : no tape block was read whole from $DIR/right.flac (no damaged block either)\n"
                               "Its left channel is silent while its right channel carries a signal: try -c r.\n",
                               dir.root()));
    EXPECT_FALSE(file_exists(dir.path("out.uef")));

    const ProgramRun right = run_cassora({"-i", dir.path("right.flac"), "-c", "r", "-o", dir.path("out.uef")});
    EXPECT_EQ(right.exit_code, 0);
    EXPECT_EQ(right.err, in_dir(kWhole, dir.root()));
    ASSERT_EQ(run_cassora({"-i", dir.path("right.wav"), "-c", "r", "-o", dir.path("wav.uef")}).exit_code, 0);
    EXPECT_EQ(decompressed(dir.path("out.uef")), decompressed(dir.path("wav.uef")));

    const ProgramRun third = run_cassora({"-i", dir.path("right.flac"), "-c", "3", "-o", dir.path("third.uef")});
    EXPECT_EQ(third.exit_code, 3);
    EXPECT_EQ(third.err, in_dir("ERROR : FLAC file has 2 channels; there is no channel 3 to take with -c: "
                                "$DIR/right.flac\n",
                                dir.root()));
    EXPECT_FALSE(file_exists(dir.path("third.uef")));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// A ZIP archive that holds data, stored as it is, under name.
std::vector<uint8_t> zip_of(const std::string& name, const std::vector<uint8_t>& data)
{
    const auto crc = static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    const auto size = static_cast<uint32_t>(data.size());
    const auto name_size = static_cast<uint32_t>(name.size());
    std::vector<uint8_t> zip;
    // The file's own header, then its data.
    put32(zip, 0x04034B50);
    for (uint32_t v : {20u, 0u, 0u, 0u, 0u})  // version needed, flags, method (stored), time, date
        put16(zip, v);
    for (uint32_t v : {crc, size, size})
        put32(zip, v);
    put16(zip, name_size);
    put16(zip, 0);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    // The central directory of one entry, then its end.
    const auto directory = static_cast<uint32_t>(zip.size());
    put32(zip, 0x02014B50);
    for (uint32_t v : {20u, 20u, 0u, 0u, 0u, 0u})  // made by, needed, flags, method, time, date
        put16(zip, v);
    for (uint32_t v : {crc, size, size})
        put32(zip, v);
    for (uint32_t v : {name_size, 0u, 0u, 0u, 0u})  // name, extra, comment, disk, internal attributes
        put16(zip, v);
    put32(zip, 0);  // external attributes
    put32(zip, 0);  // where the file's header is
    zip.insert(zip.end(), name.begin(), name.end());
    const auto directory_size = static_cast<uint32_t>(zip.size()) - directory;
    put32(zip, 0x06054B50);
    for (uint32_t v : {0u, 0u, 1u, 1u})
        put16(zip, v);
    put32(zip, directory_size);
    put32(zip, directory);
    put16(zip, 0);
    return zip;
}

std::vector<uint8_t> gzip_of(const std::vector<uint8_t>& data, const TempDir& dir)
{
    const std::string path = dir.path("gzip-scratch");
    gzFile out = gzopen(path.c_str(), "wb");
    EXPECT_NE(out, nullptr);
    if (!out)
        return {};
    EXPECT_EQ(gzwrite(out, data.data(), static_cast<unsigned>(data.size())), static_cast<int>(data.size()));
    EXPECT_EQ(gzclose(out), Z_OK);
    return read_file(path);
}

constexpr const char* kUefRefusal =
    "this is a UEF tape image, not a recording (name the image to write with -o, the recording with -i)";

// Files that are no recording: refused by name, exit 3, nothing written, on
// every platform, alone or among recordings of one tape.
TEST(RecordingFormats, FilesThatAreNoRecordingAreRefusedByName)
{
    TempDir dir;
    const std::vector<uint8_t> wav = small_tape().wav({.bits = 16, .channels = 2});
    dir.write("tape.wav", wav);
    ASSERT_EQ(run_cassora({"-i", dir.path("tape.wav"), "-o", dir.path("image.uef")}).exit_code, 0);
    const std::vector<uint8_t> image = read_file(dir.path("image.uef"));
    struct Row {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
        std::string refusal;
    } rows[] = {
        {"a UEF image", "image.uef", image, kUefRefusal},
        {"a UEF image, uncompressed, named as a recording", "tape2.wav", decompressed(dir.path("image.uef")),
         kUefRefusal},
        {"a gzip-compressed recording", "tape.wav.gz", gzip_of(wav, dir),
         "this is a gzip-compressed file, not a recording (unpack it and give the recording with -i)"},
        {"a ZIP archive that holds a recording", "tape.zip", zip_of("tape.wav", wav),
         "this is a ZIP archive, not a recording (unpack it and give the recording with -i)"},
        {"a ZIP archive without its extension", "tape", zip_of("tape.wav", wav),
         "this is a ZIP archive, not a recording (unpack it and give the recording with -i)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.write(r.name, r.bytes);
        const ProgramRun alone = run_cassora({"-i", path, "-o", dir.path("out.uef")});
        EXPECT_EQ(alone.exit_code, 3);
        EXPECT_EQ(alone.err, "ERROR : " + r.refusal + ": " + path + "\n");
        EXPECT_EQ(alone.out, "");
        const ProgramRun among = run_cassora({"-i", dir.path("tape.wav"), "-i", path, "-o", dir.path("out.uef")});
        EXPECT_EQ(among.exit_code, 3);
        EXPECT_EQ(among.err, "ERROR : " + r.refusal + ": " + path + "\n");
        EXPECT_FALSE(file_exists(dir.path("out.uef")));
        EXPECT_EQ(read_file(path), r.bytes) << "the file was changed";
    }
}

// A FLAC file is refused by a build without libsndfile, naming the format
// and what to save it as; one that libsndfile cannot read is refused with its reason.
TEST(RecordingFormats, AFlacThatIsNotReadIsRefusedByName)
{
    TempDir dir;
    // A stream header alone: the start of a FLAC file, which it is taken for whatever its name.
    std::vector<uint8_t> flac = {'f', 'L', 'a', 'C', 0x80, 0, 0, 0x22};
    flac.resize(flac.size() + 0x22, 0);
    const std::string path = dir.write("tape.raw", flac);
    const ProgramRun run = run_cassora({"-i", path, "-o", dir.path("out.uef")});
    EXPECT_EQ(run.exit_code, 3);
    if (!sndfile_available()) {
        EXPECT_EQ(run.err,
                  "ERROR : FLAC recordings are not read on Windows (save this one as a WAV file and give "
                  "that with -i): " +
                      path + "\n");
    } else {
        EXPECT_EQ(run.err.rfind("ERROR : could not read the FLAC recording (", 0), 0u) << run.err;
    }
    EXPECT_NE(run.err.find("): " + path + "\n"), std::string::npos) << run.err;
    EXPECT_FALSE(file_exists(dir.path("out.uef")));
}

}  // namespace
