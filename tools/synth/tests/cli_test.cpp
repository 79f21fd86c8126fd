/*
 * Tests the command-line front end in two layers. First, parse_command_line is checked on its own:
 * where each option lands in CliOptions, how the output format is chosen, and which command lines
 * it refuses and with what message. Then the CliFiles fixture runs whole commands into a scratch
 * directory. It decodes the recordings back to block bytes, checks the block listing after faults,
 * and checks exit statuses and error text on failure. Decoding uses the tests' own WAV reader and
 * decoder, so the output is judged apart from the code that wrote it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "synth/cli_options.h"
#include "synth/cli_run.h"
#include "tests/riff_reader.h"
#include "tests/test_decoder.h"

namespace {

// Takes the arguments by value so that cases can pass a brace list straight in.
synth::ParseResult parse(std::vector<std::string> args)
{
    return synth::parse_command_line(args);
}

std::vector<uint8_t> read_all(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh directory for one test's files, removed afterwards.
class CliFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The directory is named after the running test, so tests in this fixture never share
        // files. It is cleared first in case an earlier run left it behind.
        dir_ = std::filesystem::temp_directory_path() /
               ("tapesynth_cli_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    // TearDown also runs after a failed assertion, so the directory goes even when the test fails.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file_with(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path p = dir_ / name;
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before run reads it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    // Parses and runs args, which must parse.
    int run(std::vector<std::string> args)
    {
        const synth::ParseResult parsed = parse(std::move(args));
        // A command line that fails to parse is recorded as a test failure. The -1 keeps that case
        // apart from the statuses 0, 1 and 2 that the tests expect from run.
        if (!parsed.options) {
            ADD_FAILURE() << "did not parse: " << parsed.error;
            return -1;
        }
        // Both streams are emptied before every run, so a case that loops over runs checks only
        // its own output and messages.
        out_.str("");
        err_.str("");
        return synth::run(*parsed.options, out_, err_);
    }

    std::filesystem::path dir_;
    std::ostringstream out_, err_;
};

// Gives every option once, with the two file arguments placed between options, to show both that
// each value reaches its field and which per-file settings reach which file.
TEST(CliParse, TakesEveryOption)
{
    const synth::ParseResult p = parse({"--load",
                                        "0x2000",
                                        "A=in/a.bin",
                                        "--exec",
                                        "4096",
                                        "--extra-flags",
                                        "0x40",
                                        "B:text=HI THERE",
                                        "--rate",
                                        "22050",
                                        "--square",
                                        "--invert",
                                        "--noise",
                                        "0.01",
                                        "--seed",
                                        "42",
                                        "--speed",
                                        "1.05",
                                        "--dc",
                                        "-0.1",
                                        "--amplitude",
                                        "0.5",
                                        "--fade",
                                        "0.9",
                                        "--fade-hz",
                                        "3",
                                        "--lowpass",
                                        "2500",
                                        "--wow",
                                        "0.06",
                                        "--wow-hz",
                                        "0.5",
                                        "--flutter",
                                        "0.02",
                                        "--flutter-hz",
                                        "12",
                                        "--azimuth",
                                        "0.2",
                                        "--dropouts",
                                        "10",
                                        "--dropout-ms",
                                        "30",
                                        "--dropout-db",
                                        "-40",
                                        "--dropout-seed",
                                        "9",
                                        "--lowpass-order",
                                        "2",
                                        "--pole",
                                        "400",
                                        "--harmonic",
                                        "0.1",
                                        "--drift",
                                        "0.2",
                                        "--drift-hz",
                                        "0.3",
                                        "--hum",
                                        "0.4",
                                        "--hum-hz",
                                        "60",
                                        "--clip",
                                        "0.3",
                                        "--lead-carrier",
                                        "100",
                                        "--carrier",
                                        "50",
                                        "--tail-carrier",
                                        "70",
                                        "--gap",
                                        "0.2",
                                        "--lead-silence",
                                        "0.3",
                                        "--trail-silence",
                                        "0.4",
                                        "--corrupt",
                                        "1:5",
                                        "--drop",
                                        "0",
                                        "--repeat",
                                        "0:2",
                                        "--cut",
                                        "1:3",
                                        "-o",
                                        "out.WAV",
                                        "--bits",
                                        "24",
                                        "--extensible",
                                        "--channels",
                                        "4",
                                        "--tape-channel",
                                        "3",
                                        "--others",
                                        "other",
                                        "--junk-before-fmt",
                                        "--odd-chunk",
                                        "--no-pad",
                                        "--text-after-data",
                                        "--tags-after-data",
                                        "--list"});
    ASSERT_TRUE(p.options.has_value()) << p.error;
    const synth::CliOptions& o = *p.options;
    ASSERT_EQ(o.files.size(), 2u);
    // --load and --exec apply to the files after them only.
    EXPECT_EQ(o.files[0].file.name, "A");
    EXPECT_EQ(o.files[0].path, "in/a.bin");
    EXPECT_EQ(o.files[0].file.load_address, 0x2000u);
    EXPECT_EQ(o.files[0].file.exec_address, 0x8023u);
    EXPECT_EQ(o.files[0].extra_flags, 0);
    EXPECT_EQ(o.files[1].file.name, "B");
    // A file given as NAME:text=... carries its bytes inline and has no path.
    EXPECT_TRUE(o.files[1].path.empty());
    EXPECT_EQ(std::string(o.files[1].file.data.begin(), o.files[1].file.data.end()), "HI THERE");
    EXPECT_EQ(o.files[1].file.load_address, 0x2000u);
    EXPECT_EQ(o.files[1].file.exec_address, 4096u);
    EXPECT_EQ(o.files[1].extra_flags, 0x40);

    const synth::SignalOptions& s = o.signal;
    EXPECT_EQ(s.sample_rate, 22050);
    EXPECT_EQ(s.shape, synth::Shape::Square);
    EXPECT_TRUE(s.invert);
    EXPECT_DOUBLE_EQ(s.noise, 0.01);
    EXPECT_EQ(s.seed, 42u);
    EXPECT_DOUBLE_EQ(s.speed, 1.05);
    EXPECT_DOUBLE_EQ(s.dc_offset, -0.1);
    EXPECT_DOUBLE_EQ(s.amplitude, 0.5);
    EXPECT_DOUBLE_EQ(s.fade_depth, 0.9);
    EXPECT_DOUBLE_EQ(s.fade_hz, 3);
    EXPECT_DOUBLE_EQ(s.lowpass_hz, 2500);
    EXPECT_DOUBLE_EQ(s.wow_depth, 0.06);
    EXPECT_DOUBLE_EQ(s.wow_hz, 0.5);
    EXPECT_DOUBLE_EQ(s.flutter_depth, 0.02);
    EXPECT_DOUBLE_EQ(s.flutter_hz, 12);
    EXPECT_DOUBLE_EQ(s.channel_delay_ms, 0.2);
    EXPECT_DOUBLE_EQ(s.dropout_rate, 10);
    EXPECT_DOUBLE_EQ(s.dropout_ms, 30);
    EXPECT_DOUBLE_EQ(s.dropout_db, -40);
    EXPECT_EQ(s.dropout_seed, 9u);
    EXPECT_EQ(s.lowpass_order, 2);
    EXPECT_DOUBLE_EQ(s.pole_hz, 400);
    EXPECT_DOUBLE_EQ(s.second_harmonic, 0.1);
    EXPECT_DOUBLE_EQ(s.drift, 0.2);
    EXPECT_DOUBLE_EQ(s.drift_hz, 0.3);
    EXPECT_DOUBLE_EQ(s.hum, 0.4);
    EXPECT_DOUBLE_EQ(s.hum_hz, 60);
    EXPECT_DOUBLE_EQ(s.clip, 0.3);
    EXPECT_EQ(s.first_carrier_cycles, 100);
    EXPECT_EQ(s.carrier_cycles, 50);
    EXPECT_EQ(s.tail_carrier_cycles, 70);
    EXPECT_DOUBLE_EQ(s.gap_seconds, 0.2);
    EXPECT_DOUBLE_EQ(s.lead_silence_seconds, 0.3);
    EXPECT_DOUBLE_EQ(s.trail_silence_seconds, 0.4);
    EXPECT_EQ(s.cut_block, 1);
    EXPECT_EQ(s.cut_bytes, 3u);

    // Faults keep their command-line order and kinds; for --corrupt and --repeat the two numbers
    // after the colon land in first and second.
    ASSERT_EQ(o.faults.size(), 3u);
    EXPECT_EQ(o.faults[0].kind, synth::Fault::Kind::Corrupt);
    EXPECT_EQ(o.faults[0].first, 1u);
    EXPECT_EQ(o.faults[0].second, 5u);
    EXPECT_EQ(o.faults[1].kind, synth::Fault::Kind::Drop);
    EXPECT_EQ(o.faults[1].first, 0u);
    EXPECT_EQ(o.faults[2].kind, synth::Fault::Kind::Repeat);
    EXPECT_EQ(o.faults[2].second, 2u);

    EXPECT_EQ(o.output, "out.WAV");
    // The extension .WAV picks WAV even in upper case, since no --format is given.
    EXPECT_EQ(o.format, synth::OutputFormat::Wav);
    EXPECT_EQ(o.wav.encoding, synth::Encoding::Integer);
    EXPECT_EQ(o.wav.bits, 24);
    EXPECT_TRUE(o.wav.extensible);
    EXPECT_EQ(o.wav.channels, 4);
    EXPECT_EQ(o.wav.tape_channel, 2) << "numbered from 1 on the command line, from 0 in the options";
    EXPECT_EQ(o.wav.others, synth::OtherChannels::Other);
    EXPECT_TRUE(o.wav.chunk_before_fmt);
    EXPECT_TRUE(o.wav.odd_chunk_before_data);
    EXPECT_FALSE(o.wav.pad_odd_chunks);
    EXPECT_TRUE(o.wav.text_after_data);
    EXPECT_TRUE(o.wav.tags_after_data);
    // Options not given keep their defaults: fmt stays before the data and the data size is exact.
    EXPECT_FALSE(o.wav.fmt_after_data);
    EXPECT_EQ(o.wav.data_size, synth::DataSize::Exact);
    EXPECT_TRUE(o.list);
}

// With no --format, a .wav extension in any case gives WAV and anything else gives raw. An
// explicit --format overrides the extension either way.
TEST(CliParse, FormatComesFromTheExtensionUnlessGiven)
{
    struct Case {
        std::vector<std::string> args;
        synth::OutputFormat format;
    };
    const Case cases[] = {
        {{"-o", "t.wav"}, synth::OutputFormat::Wav},                     // by extension
        {{"-o", "T.WaV"}, synth::OutputFormat::Wav},                     // any case
        {{"-o", "t.raw"}, synth::OutputFormat::Raw},                     // anything else is raw
        {{"-o", "wav"}, synth::OutputFormat::Raw},                       // no extension
        {{"--format", "wav", "-o", "t.raw"}, synth::OutputFormat::Wav},  // said outright
        {{"--format", "raw", "-o", "t.wav"}, synth::OutputFormat::Raw},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // A file is added only so that the command line parses; the output path and --format are
        // the only things varied.
        args.push_back("A:text=x");
        const synth::ParseResult p = parse(args);
        ASSERT_TRUE(p.options.has_value()) << p.error;
        EXPECT_EQ(p.options->format, c.format) << c.args.back();
    }
}

TEST(CliParse, WavEncodingsAndDataSizes)
{
    struct Case {
        std::vector<std::string> args;
        synth::Encoding encoding;
        int bits;
        synth::OtherChannels others;
        synth::DataSize data_size;
    };
    using synth::DataSize;
    using synth::Encoding;
    using synth::OtherChannels;
    // Each case adds -o t.wav and a file, so every WAV-only option is allowed. Float defaults to
    // 32 bits where integer defaults to 16.
    const Case cases[] = {
        {{}, Encoding::Integer, 16, OtherChannels::Silence, DataSize::Exact},         // defaults
        {{"--float"}, Encoding::Float, 32, OtherChannels::Silence, DataSize::Exact},  // float: 32 bits
        {{"--float", "--bits", "64"}, Encoding::Float, 64, OtherChannels::Silence, DataSize::Exact},
        {{"--bits", "32"}, Encoding::Integer, 32, OtherChannels::Silence, DataSize::Exact},
        {{"--channels", "2", "--others", "mixed"}, Encoding::Integer, 16, OtherChannels::Mixed, DataSize::Exact},
        {{"--data-size", "unknown"}, Encoding::Integer, 16, OtherChannels::Silence, DataSize::Unknown},
        {{"--data-size", "zero"}, Encoding::Integer, 16, OtherChannels::Silence, DataSize::Zero},
        {{"--data-size", "past-end"}, Encoding::Integer, 16, OtherChannels::Silence, DataSize::PastTheEnd},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "t.wav", "A:text=x"});
        const synth::ParseResult p = parse(args);
        ASSERT_TRUE(p.options.has_value()) << p.error;
        EXPECT_EQ(p.options->wav.encoding, c.encoding);
        EXPECT_EQ(p.options->wav.bits, c.bits);
        EXPECT_EQ(p.options->wav.others, c.others);
        EXPECT_EQ(p.options->wav.data_size, c.data_size);
    }
}

// Each case must fail to parse without asking for help, and the error must contain the given text,
// so any change in message wording needs these strings updated.
TEST(CliParse, RefusesBadCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;  // part of the message
    };
    const Case cases[] = {
        {{}, "no tape files"},                                // nothing at all
        {{"A:text=x"}, "-o OUT"},                             // nowhere to write
        {{"-o"}, "-o needs a value"},                         // option at the end
        {{"-o", "t.raw", "justaname"}, "NAME=PATH"},          // FILE without '='
        {{"-o", "t.raw", "=x.bin"}, "empty tape file name"},  // no name
        {{"-o", "t.raw", "A="}, "empty path"},                // no path
        {{"-o", "t.raw", "--frobnicate", "A:text=x"}, "unknown option --frobnicate"},
        {{"-o", "t.raw", "--rate", "0", "A:text=x"}, "--rate"},              // not positive
        {{"-o", "t.raw", "--rate", "44k", "A:text=x"}, "--rate"},            // not a number
        {{"-o", "t.wav", "--bits", "12", "A:text=x"}, "--bits"},             // 8, 16, 24 or 32
        {{"-o", "t.wav", "--float", "--bits", "16", "A:text=x"}, "--bits"},  // floats: 32 or 64
        {{"-o", "t.wav", "--bits", "64", "A:text=x"}, "--bits"},             // integers up to 32
        {{"-o", "t.wav", "--channels", "9", "A:text=x"}, "--channels"},
        {{"-o", "t.wav", "--channels", "0", "A:text=x"}, "--channels"},
        {{"-o", "t.wav", "--channels", "2", "--tape-channel", "3", "A:text=x"}, "--tape-channel"},
        {{"-o", "t.wav", "--tape-channel", "0", "A:text=x"}, "--tape-channel"},  // numbered from 1
        {{"-o", "t.wav", "--others", "both", "A:text=x"}, "--others"},
        {{"-o", "t.wav", "--others", "mixed", "A:text=x"}, "--others mixed needs two"},
        {{"-o", "t.wav", "--data-size", "huge", "A:text=x"}, "--data-size"},
        {{"-o", "t.mp3", "--format", "mp3", "A:text=x"}, "--format"},
        {{"-o", "t.raw", "--amplitude", "1.5", "A:text=x"}, "--amplitude"},
        {{"-o", "t.raw", "--dc", "-2", "A:text=x"}, "--dc"},
        {{"-o", "t.raw", "--speed", "0", "A:text=x"}, "--speed"},
        {{"-o", "t.raw", "--fade", "1.2", "A:text=x"}, "--fade"},            // deeper than silence
        {{"-o", "t.raw", "--clip", "0", "A:text=x"}, "--clip"},              // nothing left
        {{"-o", "t.raw", "--wow", "1", "A:text=x"}, "--wow"},                // the tape would stop
        {{"-o", "t.raw", "--dropout-db", "3", "A:text=x"}, "--dropout-db"},  // a dropout is a loss
        {{"-o", "t.raw", "--azimuth", "-0.1", "A:text=x"}, "--azimuth"},
        {{"-o", "t.raw", "--lowpass-order", "3", "A:text=x"}, "--lowpass-order"},  // 2 or 4
        {{"-o", "t.raw", "--load", "0x1FFFFFFFF", "A:text=x"}, "--load"},          // over 32 bits
        {{"-o", "t.raw", "--corrupt", "3", "A:text=x"}, "--corrupt"},              // no ':'
        {{"-o", "t.raw", "--repeat", "2:2", "A:text=x"}, "--repeat"},              // empty range
        {{"-o", "t.raw", "--cut", "a:1", "A:text=x"}, "--cut"},
        {{"-o", "t.raw", "--bits", "8", "A:text=x"}, "--bits needs WAV"},  // WAV only
        {{"-o", "t.raw", "--data-size", "zero", "A:text=x"}, "--data-size needs WAV"},
        {{"-o", "t.raw", "--float", "A:text=x"}, "--float needs WAV"},
        {{"-o", "t.wav", "--signed", "A:text=x"}, "--signed needs raw"},  // raw only
        {{"-o", "t.wav", "--data-size", "unknown", "--fmt-after-data", "A:text=x"}, "--data-size other than exact"},
        {{"-o", "t.wav", "--data-size", "zero", "--tags-after-data", "A:text=x"}, "--data-size other than exact"},
    };
    for (const Case& c : cases) {
        // The arguments are joined into one line for the trace, so a failure shows the whole
        // command line it came from.
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const synth::ParseResult p = parse(c.args);
        EXPECT_FALSE(p.options.has_value());
        EXPECT_FALSE(p.help);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

TEST(CliParse, HelpAndDoubleDash)
{
    // --help sets help even with -o and an output given, and -h works with no other arguments at
    // all.
    EXPECT_TRUE(parse({"-o", "x", "--help"}).help);
    EXPECT_TRUE(parse({"-h"}).help);
    // After "--" an argument that looks like an option is a FILE.
    const synth::ParseResult p = parse({"--list", "--", "-odd:text=x"});
    ASSERT_TRUE(p.options.has_value()) << p.error;
    EXPECT_EQ(p.options->files.at(0).file.name, "-odd");
}

// Recordings written by the program decode to the blocks of the files given.
TEST_F(CliFiles, WritesRecordingsThatDecodeToTheFiles)
{
    // 300 bytes make PROG two blocks, one full 256-byte block and one of 44, so the decoding
    // checks both a full and a short block. The XOR keeps the bytes from being a plain count.
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i ^ 0x5A);
    const std::string input = file_with("prog.bin", data);
    std::vector<synth::Block> expected = synth::layout_file({"PROG", 0x1900, 0x8023, data});
    // NOTE is laid out with load address 0x3000 to match the --load 0x3000 that comes before it on
    // the command line below.
    std::vector<synth::Block> second = synth::layout_file({"NOTE", 0x3000, 0x8023, {'h', 'i'}});
    expected.insert(expected.end(), second.begin(), second.end());

    enum class Kind { Wav, UnsignedRaw, SignedRaw };
    struct Case {
        std::vector<std::string> args;
        const char* file;
        Kind kind;
        int tape_channel = 0;  // WAV: where the tape is, from 0
        bool padded = true;    // WAV: odd chunks have their pad byte
    };
    // Together the cases cover 8, 16, 24 and 64-bit WAV, extensible headers, the tape on channels
    // other than the first, an unpadded odd chunk, and both raw encodings with a square, inverted,
    // slowed or offset signal.
    const Case cases[] = {
        {{}, "plain.wav", Kind::Wav},  // defaults
        {{"--bits", "8", "--channels", "2", "--others", "other", "--data-size", "unknown"}, "odd.wav", Kind::Wav},
        {{"--bits", "24", "--extensible", "--channels", "3", "--tape-channel", "2", "--others", "other", "--odd-chunk",
          "--no-pad", "--tags-after-data"},
         "wide.wav",
         Kind::Wav,
         1,
         false},
        {{"--float", "--bits", "64", "--channels", "2", "--tape-channel", "2"}, "double.wav", Kind::Wav, 1},
        {{"--square", "--invert", "--speed", "0.95"}, "raw.bin", Kind::UnsignedRaw},  // raw unsigned
        {{"--signed", "--dc", "0.2"}, "signed.raw", Kind::SignedRaw},                 // raw signed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = c.args;
        const std::string out = (dir_ / c.file).string();
        // Short lead and block carriers at 22050 Hz keep the recordings small. --load sits between
        // the two files, so only NOTE gets 0x3000, matching the expected blocks.
        args.insert(args.end(), {"--rate", "22050", "--lead-carrier", "200", "--carrier", "50", "-o", out,
                                 "PROG=" + input, "--load", "0x3000", "NOTE:text=hi"});
        ASSERT_EQ(run(args), 0) << err_.str();
        const std::vector<uint8_t> bytes = read_all(out);
        std::vector<float> samples;
        if (c.kind == Kind::Wav) {
            // The tape channel and padding flag tell the reader where the tone is and how odd
            // chunks are laid out.
            samples = synth_test::wav_channel(bytes, c.tape_channel, c.padded);
        } else {
            for (uint8_t b : bytes) {
                // Raw output is 8-bit: unsigned bytes centre on 128, signed ones on 0, and both
                // are scaled by 127 to about -1..1 for the decoder.
                const int v = c.kind == Kind::UnsignedRaw ? b - 128 : static_cast<int8_t>(b);
                samples.push_back(static_cast<float>(v / 127.0));
            }
        }
        const std::vector<synth_test::Segment> segments = synth_test::decode_tape(samples, 22050);
        // The block count is checked first, so a missing or extra block fails here before any
        // bytes are compared.
        ASSERT_EQ(segments.size(), expected.size());
        for (size_t i = 0; i < segments.size(); ++i)
            EXPECT_EQ(segments[i].bytes, expected[i].bytes) << i;
    }
}

TEST_F(CliFiles, ListShowsTheBlocksAfterFaults)
{
    // The three blocks are BIG 0 (256 bytes), BIG 1 (44, last) and S 0 (4, last). The faults act
    // in the order given: --repeat 1:2 appends a copy of BIG 1, then --drop 0 removes BIG 0. That
    // leaves BIG 1, S 0, BIG 1, listed as position, name, block number, last and data length.
    ASSERT_EQ(run({"--list", "--repeat", "1:2", "--drop", "0", "BIG=" + file_with("big", std::vector<uint8_t>(300)),
                   "S:text=tiny"}),
              0)
        << err_.str();
    EXPECT_EQ(out_.str(),
              "0 BIG 1 last 44\n"
              "1 S 0 last 4\n"
              "2 BIG 1 last 44\n");
}

// Input and output errors exit with 1. Faults that do not fit the blocks, and option values that
// fail validation, exit with 2. The message must name the cause.
TEST_F(CliFiles, ReportsFailuresWithTheirExitStatus)
{
    const std::string missing = (dir_ / "missing.bin").string();
    const std::string unwritable = (dir_ / "no such dir" / "out.wav").string();
    const std::string out = (dir_ / "out.raw").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"-o", out, "A=" + missing}, 1, "cannot read"},               // input absent
        {{"-o", unwritable, "A:text=x"}, 1, "cannot write"},           // output nowhere
        {{"-o", out, "--drop", "1", "A:text=x"}, 2, "drop"},           // only block 0 exists
        {{"-o", out, "--corrupt", "0:99", "A:text=x"}, 2, "corrupt"},  // past the block's end
        {{"-o", out, "--repeat", "0:2", "A:text=x"}, 2, "repeat"},     // past the last block
        {{"-o", out, "--cut", "1:0", "A:text=x"}, 2, "cut"},           // no block 1
        // A low-pass with its corner at the Nyquist frequency.
        {{"-o", out, "--rate", "8000", "--lowpass", "4000", "A:text=x"}, 2, "lowpass_hz"},
        // Wow and flutter that would stop the tape between them.
        {{"-o", out, "--wow", "0.6", "--flutter", "0.5", "A:text=x"}, 2, "wow_depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(run(c.args), c.status);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
    // Every case that writes to out fails, so the file must not exist afterwards.
    EXPECT_FALSE(std::filesystem::exists(out)) << "nothing is written after a failure";
}

}  // namespace
