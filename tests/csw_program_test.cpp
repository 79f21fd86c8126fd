// The CSW file through the built program: written beside the image in one
// pass over the recording, read back as a recording (the image of the
// recording it was written from, byte for byte), played by castool where it
// is installed, refused when cut short or damaged, and written under the
// image's rules: never over a recording or a file of another kind.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "tape/tape_report.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Where a CSW header's fields lie (version 2; version 1 alike up to the rate).
constexpr size_t kSignatureSize = 23;  // "Compressed Square Wave" and 0x1A
constexpr size_t kMajorAt = 0x17, kRateAt = 0x19, kPulsesAt = 0x1D, kCompressionAt = 0x21, kFlagsAt = 0x22;
constexpr size_t kExtensionAt = 0x23, kV1HeaderSize = 0x20, kV2HeaderSize = 0x34;

uint32_t le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void put_le(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of text, NULs and all.
std::vector<uint8_t> text_bytes(const char* text, size_t size)
{
    return std::vector<uint8_t>(text, text + size);
}

std::vector<uint8_t> inflated(const std::vector<uint8_t>& packed)
{
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    std::vector<uint8_t> out;
    std::vector<uint8_t> part(65536);
    z.next_in = const_cast<uint8_t*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = part.data();
        z.avail_out = static_cast<uInt>(part.size());
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), part.begin(), part.end() - z.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END) << "the CSW file's compressed pulses are not whole";
    inflateEnd(&z);
    return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& plain)
{
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, plain.data(), static_cast<uLong>(plain.size())), Z_OK);
    out.resize(size);
    return out;
}

// A CSW file as the program writes it, read here without the program's reader.
struct Csw {
    uint32_t rate = 0;
    uint32_t counted = 0;  // the header's count of pulses
    bool initial_high = false;
    std::vector<uint8_t> rle;  // the pulses, inflated
    std::vector<uint32_t> pulses;
    uint64_t samples = 0;  // all the pulses' lengths
};

// Reads the version 2, Z-RLE file at path; a test failure when it is not one.
Csw read_csw(const std::string& path)
{
    Csw csw;
    const std::vector<uint8_t> bytes = read_file(path);
    EXPECT_GE(bytes.size(), kV2HeaderSize) << path;
    if (bytes.size() < kV2HeaderSize)
        return csw;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + kSignatureSize), std::string("Compressed Square Wave\x1A"));
    EXPECT_EQ(bytes[kMajorAt], 2);
    EXPECT_EQ(bytes[kMajorAt + 1], 0);
    EXPECT_EQ(bytes[kCompressionAt], 2) << "Z-RLE";
    EXPECT_EQ(bytes[kExtensionAt], 0) << "no header extension";
    csw.rate = le32(bytes, kRateAt);
    csw.counted = le32(bytes, kPulsesAt);
    csw.initial_high = bytes[kFlagsAt] & 1;
    csw.rle = inflated(std::vector<uint8_t>(bytes.begin() + kV2HeaderSize, bytes.end()));
    for (size_t at = 0; at < csw.rle.size();) {
        uint32_t length = csw.rle[at++];
        if (length == 0) {
            EXPECT_LE(at + 4, csw.rle.size()) << "a long pulse cut short";
            if (at + 4 > csw.rle.size())
                break;
            length = le32(csw.rle, at);
            at += 4;
        }
        csw.pulses.push_back(length);
        csw.samples += length;
    }
    return csw;
}

// The line the program writes of the CSW file at path, from what the file holds.
// The line naming the CSW file at path, named shown as the command line named it.
std::string csw_line(const std::string& path, const std::string& named)
{
    const Csw csw = read_csw(path);
    return "Wrote " + named + ": the whole recording, " +
           recording_position(static_cast<double>(csw.samples) / csw.rate) + " in " +
           std::to_string(csw.pulses.size()) + " pulses.\n";
}

// Version 1 of a CSW file the program wrote: the same pulses, RLE, the rate in 16 bits.
std::vector<uint8_t> as_version_1(const Csw& csw)
{
    std::vector<uint8_t> header = text_bytes("Compressed Square Wave\x1A\x01\x01", 25);
    header.resize(kV1HeaderSize, 0);
    put_le(header, kRateAt, csw.rate, 2);
    header[0x1B] = 1;  // RLE
    header[0x1C] = csw.initial_high ? 1 : 0;
    return header + csw.rle;
}

// Version 2, as compression (1 RLE, 2 Z-RLE) asks, counting counted pulses, with extension after the header.
std::vector<uint8_t> as_version_2(const Csw& csw, uint8_t compression, uint32_t counted,
                                  const std::vector<uint8_t>& extension = {})
{
    std::vector<uint8_t> header = text_bytes("Compressed Square Wave\x1A\x02\x00", 25);
    header.resize(kV2HeaderSize, 0);
    put_le(header, kRateAt, csw.rate, 4);
    put_le(header, kPulsesAt, counted, 4);
    header[kCompressionAt] = compression;
    header[kFlagsAt] = csw.initial_high ? 1 : 0;
    header[kExtensionAt] = static_cast<uint8_t>(extension.size());
    return header + extension + (compression == 1 ? csw.rle : deflated(csw.rle));
}

// The small tape recorded as options say.
TestTape tape_with(int rate, void (*change)(synth::SignalOptions&) = nullptr)
{
    TestTape tape = small_tape(rate);
    if (change)
        change(tape.signal);
    return tape;
}

// What a run leaves: its exit code, its progress lines, and the image's bytes (empty: none).
struct Converted {
    int exit_code;
    std::string out;
    std::vector<uint8_t> image;
};

Converted convert(const std::vector<std::string>& args, const std::string& image)
{
    const ProgramRun run = run_cassora(args);
    Converted c{run.exit_code, run.out, {}};
    if (file_exists(image))
        c.image = decompressed(image);
    return c;
}

// A recording of the small tape, and what it is made with.
struct Recording {
    const char* what;
    int rate;
    void (*change)(synth::SignalOptions&);
    bool raw;         // a raw file of unsigned 8-bit samples; else a 16-bit WAV
    bool same_lines;  // the CSW file gives the same progress lines too: no hiss to read as damaged blocks otherwise
};
CASSORA_PRINT_ROW_AS_WHAT(Recording)

// Each a recording that a square wave of it must not lose: every measure has
// to read the CSW file as it read the recording.
const Recording kRecordings[] = {
    // The plain case.
    {"a clean 16-bit WAV at 44100 Hz", 44100, nullptr, false, true},
    // Low rate, 8-bit raw: each half cycle of the high tone is 2 or 3 samples.
    {"raw 8-bit samples at 11025 Hz", 11025, nullptr, true, true},
    // Hiss that only the filtered measure reads through: the low-pass keeps the crossings.
    {"heavy hiss at 48000 Hz", 48000, [](synth::SignalOptions& s) { s.noise = 0.3; }, false, false},
    // An offset that leaves the zero line: the centre follows the signal.
    {"an offset of 0.4 at 22050 Hz", 22050,
     [](synth::SignalOptions& s) {
         s.dc_offset = 0.4;
         s.amplitude = 0.5;
     },
     false, true},
    // Heads 0.2 ms apart all but cancel the high tone: its faint crossings still count.
    {"heads 0.2 ms apart", 44100, [](synth::SignalOptions& s) { s.channel_delay_ms = 0.2; }, false, true},
    // Dropouts 40 dB down: a faint tone still crosses the centre.
    {"dropouts 40 dB down", 44100,
     [](synth::SignalOptions& s) {
         s.dropout_rate = 60;
         s.dropout_db = -40;
     },
     false, true},
    // Hum at half the tone's level, and an offset that drifts.
    {"hum and drift", 44100,
     [](synth::SignalOptions& s) {
         s.hum = 0.35;
         s.drift = 0.3;
     },
     false, true},
};

std::string record(const TempDir& dir, const Recording& r)
{
    const TestTape tape = tape_with(r.rate, r.change);
    return r.raw ? dir.write("rec.raw", tape.raw()) : dir.write("rec.wav", tape.wav());
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// -i name, and a raw recording's rate; a CSW file (as_recorded false) gives its own.
std::vector<std::string> input_args(const std::string& name, const Recording& r, bool as_recorded)
{
    if (as_recorded && r.raw)
        return {"-i", name, "-f", std::to_string(r.rate)};
    return {"-i", name};
}

class CswRoundTrip : public ::testing::TestWithParam<Recording> {};

// One pass writes both, the image as a run without the CSW file writes it;
// the CSW file holds every sample of the recording as half cycles; and
// converted, it gives the image and the progress lines of its recording.
TEST_P(CswRoundTrip, GivesTheImageOfItsRecording)
{
    const Recording& r = GetParam();
    TempDir dir;
    const std::string recording = record(dir, r);
    const std::string image = dir.path("t.uef"), csw = dir.path("t.csw");
    const ProgramRun alone = run_cassora(input_args(recording, r, true) + std::vector<std::string>{"-o", image});
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    const std::vector<uint8_t> alone_image = decompressed(image);
    ASSERT_TRUE(fs::remove(image));

    const ProgramRun both =
        run_cassora(input_args(recording, r, true) + std::vector<std::string>{"-o", image, "-o", csw});
    ASSERT_EQ(both.exit_code, 0) << both.err;
    EXPECT_EQ(both.out, alone.out);
    EXPECT_EQ(both.err, alone.err + csw_line(csw, csw));
    EXPECT_EQ(decompressed(image), alone_image);
    EXPECT_EQ(image_blocks(image).size(), 3u);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.root()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    const std::string recording_name = fs::path(recording).filename().string();
    EXPECT_EQ(left, std::vector<std::string>({recording_name, "t.csw", "t.uef"})) << "a .partial file is left";

    const Csw written = read_csw(csw);
    EXPECT_EQ(written.rate, static_cast<uint32_t>(r.rate));
    EXPECT_EQ(written.counted, written.pulses.size());
    EXPECT_EQ(written.samples, tape_with(r.rate, r.change).signed_samples().size()) << "every sample, no more";
    // A pulse is half a cycle: most pairs of them are a cycle of the carrier
    // (hum and an offset can make its halves unequal, not their sum).
    std::map<uint32_t, size_t> cycles;
    for (size_t i = 1; i < written.pulses.size(); ++i)
        ++cycles[written.pulses[i - 1] + written.pulses[i]];
    const auto commonest = std::max_element(cycles.begin(), cycles.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_NEAR(commonest->first, r.rate / 2400.0, 1.0);

    const Converted back =
        convert(input_args(csw, r, false) + std::vector<std::string>{"-o", dir.path("back.uef")}, dir.path("back.uef"));
    EXPECT_EQ(back.exit_code, 0);
    if (r.same_lines) {
        EXPECT_EQ(back.out, alone.out);
    }
    EXPECT_EQ(back.image, alone_image) << "the CSW file gives another image";
}

// castool plays the CSW file as sound (at its own rate), which gives the image of the recording.
TEST_P(CswRoundTrip, ThroughCastoolGivesTheImageOfItsRecording)
{
    if (run_shell("command -v castool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "castool is not installed (Debian's mame-tools)";
    const Recording& r = GetParam();
    TempDir dir;
    const std::string recording = record(dir, r);
    const std::string csw = dir.path("t.csw"), played = dir.path("played.wav");
    const Converted original =
        convert(input_args(recording, r, true) + std::vector<std::string>{"-o", dir.path("t.uef"), "-o", csw},
                dir.path("t.uef"));
    ASSERT_EQ(original.exit_code, 0);
    ASSERT_EQ(run_shell("castool convert bbc " + shell_quote(csw) + " " + shell_quote(played) + " > /dev/null 2>&1"),
              0);
    const Converted through = convert({"-i", played, "-o", dir.path("played.uef")}, dir.path("played.uef"));
    EXPECT_EQ(through.exit_code, 0);
    EXPECT_EQ(through.image, original.image);
}

INSTANTIATE_TEST_SUITE_P(Table, CswRoundTrip, ::testing::ValuesIn(kRecordings), NamedByWhat());

// A damaged block stays damaged, and the report of it says the same of the CSW file.
TEST(CswRoundTrip, KeepsADamagedBlockAsItWas)
{
    TempDir dir;
    TestTape tape = small_tape(44100);
    synth::corrupt_byte(tape.blocks[1], 40);
    const std::string recording = dir.write("rec.wav", tape.wav());
    const ProgramRun first = run_cassora({"-i", recording, "-o", dir.path("a.uef"), "-o", dir.path("a.csw")});
    ASSERT_EQ(first.exit_code, 7) << first.err;
    const ProgramRun back = run_cassora({"-i", dir.path("a.csw"), "-o", dir.path("b.uef")});
    EXPECT_EQ(back.exit_code, 7);
    EXPECT_EQ(back.out, first.out);
    EXPECT_EQ(decompressed(dir.path("b.uef")), decompressed(dir.path("a.uef")));
    EXPECT_EQ(image_blocks(dir.path("b.uef")).size(), 2u);
}

// The same pulses in every layout the format has give the same image, read
// from a file by any name or through a pipe.
TEST(CswIn, EveryVersionAndCompression)
{
    TempDir dir;
    const std::string recording = dir.write("rec.raw", small_tape(22050).raw());
    ASSERT_EQ(run_cassora({"-i", recording, "-o", dir.path("rec.uef"), "-o", dir.path("rec.csw")}).exit_code, 0);
    const std::vector<uint8_t> expected = decompressed(dir.path("rec.uef"));
    const Csw csw = read_csw(dir.path("rec.csw"));
    const auto count = static_cast<uint32_t>(csw.pulses.size());
    struct Layout {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* name;
        bool piped;
    };
    const Layout layouts[] = {
        {"version 1, RLE", as_version_1(csw), "v1.csw", false},
        {"version 2, RLE", as_version_2(csw, 1, count), "v2rle.csw", false},
        // A file written where it could not go back leaves the count 0.
        {"version 2, Z-RLE, pulses not counted", as_version_2(csw, 2, 0), "uncounted.csw", false},
        {"version 2, Z-RLE, a header extension", as_version_2(csw, 2, count, {1, 2, 3, 4, 5}), "ext.csw", false},
        // Known by its signature, not its name.
        {"named as a WAV file", read_file(dir.path("rec.csw")), "tape.wav", false},
        {"version 2, Z-RLE, through a pipe", read_file(dir.path("rec.csw")), "piped.csw", true},
        {"version 1, through a pipe", as_version_1(csw), "piped1.csw", true},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        const std::string path = dir.write(layout.name, layout.bytes);
        const std::string image = dir.path(std::string(layout.name) + ".uef");
        const ProgramRun run = layout.piped
                                   ? run_program_fed(CASSORA_BINARY, {"-i", "-", "-o", image}, path, Feed::kPipe)
                                   : run_cassora({"-i", path, "-o", image});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(decompressed(image), expected);
    }
}

struct Refusal {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string err;  // after "ERROR : ", before ": <the file's name>"
};
CASSORA_PRINT_ROW_AS_WHAT(Refusal)

// A CSW header: the signature, 0x1A, then bytes.
std::vector<uint8_t> csw_header(const std::vector<uint8_t>& bytes)
{
    return text_bytes("Compressed Square Wave\x1A", kSignatureSize) + bytes;
}

// Files refused before anything is read, each as its bytes.
std::vector<Refusal> header_refusals()
{
    const std::vector<uint8_t> reserved = {0, 0, 0};
    return {
        // Version 2 up to its count of pulses: the rest of the header is missing.
        {"a header cut short", csw_header({2, 0, 0x44, 0xAC, 0, 0, 10, 0, 0, 0}), "CSW file's header is cut short"},
        {"version 3", csw_header({3, 0, 0x44, 0xAC}),
         "CSW file of version 3.0, which is not read (versions 1 and 2 are)"},
        // Version 2 header: rate 44100, no pulses counted, compression 3, flags, no extension, encoder.
        {"compression 3", csw_header({2, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 3, 0, 0}) + std::vector<uint8_t>(16, 0),
         "CSW file with compression 3, which is not read (1, RLE, and 2, Z-RLE, are)"},
        // Version 1 knew RLE alone: rate 44100, compression 2, flags, reserved.
        {"version 1 with Z-RLE", csw_header({1, 1, 0x44, 0xAC, 2, 0}) + reserved,
         "CSW file of version 1 with compression 2, which is not read (only 1, RLE, is)"},
        {"a rate of 0", csw_header({1, 1, 0, 0, 1, 0}) + reserved + std::vector<uint8_t>{10, 10},
         "CSW file has a sample rate of 0; only 1 to 1000000 samples a second are read"},
        // 2000000 = 0x1E8480.
        {"a rate of two million",
         csw_header({2, 0, 0x80, 0x84, 0x1E, 0, 0, 0, 0, 0, 1, 0, 0}) + std::vector<uint8_t>(16, 0) +
             std::vector<uint8_t>{10, 10},
         "CSW file has a sample rate of 2000000; only 1 to 1000000 samples a second are read"},
        // A header extension of 8 bytes, 3 of them there.
        {"its header extension cut short",
         csw_header({2, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 1, 0, 8}) + std::vector<uint8_t>(16, 0) +
             std::vector<uint8_t>{1, 2, 3},
         "CSW file's header is cut short"},
        // Version 1 at 44100 Hz, RLE: pulses of 16 and 16 samples, then a long one whose length stops after a byte.
        {"a long pulse cut short",
         csw_header({1, 1, 0x44, 0xAC, 1, 0}) + reserved + std::vector<uint8_t>{16, 16, 0, 0x10},
         "CSW file is cut short (inside a pulse)"},
        // Version 2, RLE, 5 pulses counted and 2 there.
        {"fewer RLE pulses than counted",
         csw_header({2, 0, 0x44, 0xAC, 0, 0, 5, 0, 0, 0, 1, 0, 0}) + std::vector<uint8_t>(16, 0) +
             std::vector<uint8_t>{16, 16},
         "CSW file is cut short (2 pulses where its header counts 5)"},
    };
}

class CswRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(CswRefused, WithAMessageAndNothingWritten)
{
    const Refusal& r = GetParam();
    TempDir dir;
    const std::string path = dir.write("t.csw", r.bytes);
    const ProgramRun run = run_cassora({"-i", path, "-o", dir.path("out.uef"), "-o", dir.path("out.csw")});
    EXPECT_EQ(run.exit_code, 3);
    EXPECT_EQ(run.err, "ERROR : " + r.err + ": " + path + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(file_exists(dir.path("out.uef")));
    EXPECT_FALSE(file_exists(dir.path("out.csw")));
}

INSTANTIATE_TEST_SUITE_P(Table, CswRefused, ::testing::ValuesIn(header_refusals()), NamedByWhat());

// A CSW file the program wrote, cut short or damaged in its compressed pulses,
// is refused as a whole before a sample is read.
TEST(CswRefused, CutShortOrDamagedPulses)
{
    TempDir dir;
    const std::string recording = dir.write("rec.wav", small_tape(44100).wav());
    ASSERT_EQ(run_cassora({"-i", recording, "-o", dir.path("whole.csw")}).exit_code, 0);
    const std::vector<uint8_t> whole = read_file(dir.path("whole.csw"));
    const Csw csw = read_csw(dir.path("whole.csw"));
    const auto count = static_cast<uint32_t>(csw.pulses.size());
    std::vector<uint8_t> garbled = whole;
    for (size_t at = whole.size() / 2; at < whole.size() / 2 + 8; ++at)
        garbled[at] ^= 0x5A;
    const Refusal cases[] = {
        {"cut short in its compressed pulses",
         std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)),
         "CSW file is cut short (its compressed pulses end early)"},
        {"its last byte missing", std::vector<uint8_t>(whole.begin(), whole.end() - 1),
         "CSW file is cut short (its compressed pulses end early)"},
        {"bytes garbled in its compressed pulses", garbled,
         "CSW file is damaged (its compressed pulses do not inflate)"},
        {"one pulse more counted than it holds", as_version_2(csw, 2, count + 1),
         "CSW file is damaged (" + std::to_string(count) + " pulses where its header counts " +
             std::to_string(count + 1) + ")"},
        {"plain RLE cut short",
         [&] {
             std::vector<uint8_t> rle = as_version_2(csw, 1, count);
             rle.resize(rle.size() - 1000);
             return rle;
         }(),
         "CSW file is cut short ("},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.what);
        const std::string path = dir.write("t.csw", r.bytes);
        const ProgramRun run = run_cassora({"-i", path, "-o", dir.path("out.uef")});
        EXPECT_EQ(run.exit_code, 3);
        EXPECT_EQ(run.err.rfind("ERROR : " + r.err, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(": " + path + "\n"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(file_exists(dir.path("out.uef")));
    }
}

// What is left at a name after a run.
enum class Left { Nothing, AsItWas, Csw };

struct Rule {
    const char* what;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;  // in the folder before the run
    std::vector<std::string> args;                                    // $DIR: the folder
    int exit_code;
    std::string err;     // exactly: $DIR the folder, $CSW the line telling the CSW file written
    Left csw;            // what is at $DIR/t.csw afterwards
    bool image = false;  // an image is at $DIR/t.uef afterwards
};
CASSORA_PRINT_ROW_AS_WHAT(Rule)

std::vector<Rule> rules()
{
    const std::vector<uint8_t> wav = small_tape(22050).wav();
    const std::vector<uint8_t> earlier_csw = csw_header({1, 1, 0x22, 0x56, 1, 0, 0, 0, 0, 20, 20, 20});
    const std::vector<uint8_t> image = text_bytes("UEF File!\0\x05\0", 12);
    const std::string whole = "Wrote $DIR/t.uef: 2 files in 3 blocks; every file came through whole.\n";
    const std::string no_block = "ERROR : no tape block was read whole from $DIR/rec.raw (no damaged block either)\n";
    return {
        // Never over a recording, nor over a file of another kind: nothing is read then.
        {"the CSW file named as the recording",
         {{"t.csw", earlier_csw}},
         {"-i", "$DIR/t.csw", "-o", "$DIR/./t.csw"},
         4,
         "ERROR : will not write the CSW file $DIR/./t.csw over the recording $DIR/t.csw: they are the same file\n",
         Left::AsItWas},
        {"a WAV recording in the CSW file's place",
         {{"rec.wav", wav}, {"t.csw", wav}},
         {"-i", "$DIR/rec.wav", "-o", "$DIR/t.uef", "-o", "$DIR/t.csw"},
         4,
         "ERROR : will not replace $DIR/t.csw: it is not a CSW file (name a new file, or a CSW file to replace)\n",
         Left::AsItWas},
        {"a UEF image in the CSW file's place",
         {{"rec.wav", wav}, {"t.csw", image}},
         {"-i", "$DIR/rec.wav", "-o", "$DIR/t.csw"},
         4,
         "ERROR : will not replace $DIR/t.csw: it is not a CSW file (name a new file, or a CSW file to replace)\n",
         Left::AsItWas},
        // The image's own rule holds beside it: the CSW file is not written either.
        {"a CSW file in the image's place",
         {{"rec.wav", wav}, {"t.uef", earlier_csw}},
         {"-i", "$DIR/rec.wav", "-o", "$DIR/t.uef", "-o", "$DIR/t.csw"},
         4,
         "ERROR : will not replace $DIR/t.uef: it is not a UEF image (name a new file, or an image to replace)\n",
         Left::Nothing},
        // What may be replaced is.
        {"an earlier CSW file is replaced",
         {{"rec.wav", wav}, {"t.csw", earlier_csw}},
         {"-i", "$DIR/rec.wav", "-o", "$DIR/t.uef", "-o", "$DIR/t.csw"},
         0,
         whole + "$CSW",
         Left::Csw,
         true},
        {"an empty file is replaced",
         {{"rec.wav", wav}, {"t.csw", {}}},
         {"-o", "$DIR/t.csw", "-i", "$DIR/rec.wav", "-o", "$DIR/t.uef"},
         0,
         whole + "$CSW",
         Left::Csw,
         true},
        // A run killed outright leaves its .partial file; the next run leaves it be.
        {"a partial file of a killed run stays",
         {{"rec.wav", wav}, {"t.csw.partial", earlier_csw}},
         {"-i", "$DIR/rec.wav", "-o", "$DIR/t.csw"},
         0,
         "Read: 2 files in 3 blocks; every file came through whole.\n$CSW",
         Left::Csw},
        // With no image asked for the blocks are told, and decide nothing.
        {"the CSW file alone",
         {{"rec.wav", wav}},
         {"-i", "$DIR/rec.wav", "-o", "$DIR/t.csw"},
         0,
         "Read: 2 files in 3 blocks; every file came through whole.\n$CSW",
         Left::Csw},
        // Hiss and no block: the CSW file keeps it all the same.
        {"no block, the CSW file alone",
         {{"rec.raw",
           [] {
               TestTape noise = small_tape(22050);
               noise.blocks.clear();
               noise.signal.noise = 0.1;
               noise.signal.lead_silence_seconds = 1;
               return noise.raw();
           }()}},
         {"-i", "$DIR/rec.raw", "-o", "$DIR/t.csw"},
         0,
         "No tape block was read whole from $DIR/rec.raw.\n$CSW",
         Left::Csw},
        {"no block, with an image",
         {{"rec.raw", std::vector<uint8_t>(22050, 0x80)}},
         {"-i", "$DIR/rec.raw", "-o", "$DIR/t.uef", "-o", "$DIR/t.csw"},
         6,
         no_block +
             "The recording is silent: no sound of a tape is in it (check that the tape played, and the cable and "
             "the volume when it was recorded).\n$CSW",
         Left::Csw},
        // A recording of no sample at all gives no CSW file, and an earlier one stays.
        {"a recording of no sample",
         {{"rec.raw", {}}, {"t.csw", earlier_csw}},
         {"-i", "$DIR/rec.raw", "-o", "$DIR/t.csw"},
         6,
         "No tape block was read whole from $DIR/rec.raw.\nThe recording gave no sample, so no CSW file was written.\n",
         Left::AsItWas},
    };
}

class CswRules : public ::testing::TestWithParam<Rule> {};

TEST_P(CswRules, AsTheImages)
{
    const Rule& r = GetParam();
    TempDir dir;
    std::map<std::string, std::vector<uint8_t>> before;
    for (const auto& [name, bytes] : r.files) {
        dir.write(name, bytes);
        before[name] = bytes;
    }
    const ProgramRun run = run_cassora(in_dir(r.args, dir.root()));
    EXPECT_EQ(run.exit_code, r.exit_code);
    const std::string csw = dir.path("t.csw");
    std::string err = in_dir(r.err, dir.root());
    const size_t at = err.find("$CSW");
    if (at != std::string::npos)
        err.replace(at, 4, csw_line(csw, in_dir("$DIR/t.csw", dir.root())));
    EXPECT_EQ(run.err, err);
    switch (r.csw) {
    case Left::Nothing:
        EXPECT_FALSE(file_exists(csw));
        break;
    case Left::AsItWas:
        EXPECT_EQ(read_file(csw), before["t.csw"]);
        break;
    case Left::Csw:
        EXPECT_GT(read_csw(csw).samples, 0u);
        break;
    }
    EXPECT_EQ(file_exists(dir.path("t.uef")), r.image || before.count("t.uef"));
    // Files that were there and are no output stay as they were; no other file is left.
    for (const auto& [name, bytes] : before) {
        if (name != "t.csw" && !(name == "t.uef" && r.image)) {
            EXPECT_EQ(read_file(dir.path(name)), bytes) << name;
        }
    }
    for (const auto& entry : fs::directory_iterator(dir.root())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(before.count(name) || name == "t.csw" || name == "t.uef") << name << " is left";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CswRules, ::testing::ValuesIn(rules()), NamedByWhat());

}  // namespace
