#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"
#include "tape/converter.h"
#include "tests/test_support.h"

namespace {

std::vector<synth::Block> small_tape()
{
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    return synth::layout_tape({{"FAULT", 0x1900, 0x8023, data}, {"NEXT", 0, 0, {9, 8, 7}}});
}

std::vector<float> small_wave(int rate = 22050)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.phase_degrees = 180;
    o.first_carrier_cycles = 600;
    return synth::render_tape(small_tape(), o);
}

std::vector<uint8_t> wav_bytes(int rate = 22050)
{
    synth::WavOptions w;
    w.sample_rate = rate;
    w.bits = 16;
    w.channels = 2;
    return synth::to_wav_bytes(small_wave(rate), w);
}

std::vector<std::vector<uint8_t>> data_blocks(const std::vector<Chunk>& chunks)
{
    std::vector<std::vector<uint8_t>> blocks;
    for (const Chunk& c : chunks)
        if (c.id == kChunkData && c.data.size() > 1)
            blocks.push_back(c.data);
    return blocks;
}

// The chunks after the origin chunk, checking the image ends with the two closing chunks.
std::vector<Chunk> checked_image(const std::string& path)
{
    std::vector<Chunk> chunks = parse_chunks(gunzip_file(path));
    EXPECT_GE(chunks.size(), 3u);
    if (chunks.size() >= 3) {
        EXPECT_EQ(chunks.front().id, kChunkOrigin);
        const Chunk& carrier = chunks[chunks.size() - 2];
        const Chunk& gap = chunks.back();
        EXPECT_EQ(carrier.id, kChunkCarrier);
        EXPECT_EQ(gap.id, kChunkGap);
        EXPECT_EQ(carrier.data, gap.data);
    }
    EXPECT_TRUE(gzip_stream_whole(path)) << "not a whole gzip stream";
#ifndef _WIN32
    EXPECT_EQ(run_shell("gzip -t " + shell_quote(path)), 0) << "gzip does not accept it";
#endif
    return chunks;
}

constexpr const char* kNotWav = "ERROR : doesn't appear to be a valid wav file\n";
constexpr const char* kNoFormat = "ERROR : wav file has no format chunk\n";
constexpr const char* kShortFormat = "ERROR : wav file format chunk is incomplete\n";
constexpr const char* kNoData = "ERROR : wav file has no data chunk\n";
constexpr const char* kNoFile = "ERROR : could not open named file\n\n";
constexpr const char* kNoImage = "ERROR : could not create output file\n";

struct Case {
    const char* what;
    std::string input;              // file name in the test folder ("" for none)
    std::vector<uint8_t> contents;  // written to it unless it is a folder
    bool folder;
    std::vector<std::string> options;
    int exit_code;
    std::string err;
    int blocks;  // data blocks in the image; -1: no image
};

std::vector<uint8_t> with_rate(std::vector<uint8_t> wav, uint32_t rate)
{
    for (int i = 0; i < 4; ++i)
        wav[24 + i] = static_cast<uint8_t>(rate >> (8 * i));  // the format chunk's rate field
    return wav;
}

std::vector<uint8_t> raw_tape(int rate = 22050)
{
    return synth::to_raw_bytes(small_wave(rate), false);
}

std::vector<Case> input_cases()
{
    const std::vector<uint8_t> wav = wav_bytes();
    std::vector<uint8_t> junk_too_long(wav.begin(), wav.begin() + 12);
    for (uint8_t b : std::vector<uint8_t>{'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0x7F})  // a size past the end
        junk_too_long.push_back(b);
    junk_too_long.insert(junk_too_long.end(), wav.begin() + 12, wav.end());
    std::vector<uint8_t> data_too_long = wav;
    for (int i = 0; i < 4; ++i)
        data_too_long[40 + i] = 0x7F;  // the data chunk claims more than the file holds
    return {
        {"missing raw file", "", {}, false, {}, 3, kNoFile, -1},
        {"a folder as a raw file", "dir", {}, true, {}, 3, kNoFile, -1},
        {"a folder as a wav file", "dir.wav", {}, true, {}, 3, "Undetermined error\n", -1},
        {"zero-length raw file", "empty.raw", {}, false, {}, 0, "", 0},
        {"zero-length wav file", "empty.wav", {}, false, {}, 3, kNotWav, -1},
        {"a clean wav", "t.wav", wav, false, {}, 0, "", 3},
        {"wav rate all ones", "r.wav", with_rate(wav, 0xFFFFFFFF), false, {}, 0, "", 0},
        {"wav rate two thousand million", "r.wav", with_rate(wav, 2000000000), false, {}, 0, "", 0},
        {"wav rate zero", "r.wav", with_rate(wav, 0), false, {}, 0, "", 0},
        {"a chunk size past the end before the format", "j.wav", junk_too_long, false, {}, 3, kNoFormat, -1},
        {"a data size past the end", "d.wav", data_too_long, false, {}, 0, "", 3},
        {"raw rate 0", "t.raw", raw_tape(), false, {"-f", "0"}, 0, "", 0},
        {"raw rate negative", "t.raw", raw_tape(), false, {"-f", "-22050"}, 0, "", 0},
        {"raw rate right", "t.raw", raw_tape(), false, {"-f", "22050"}, 0, "", 3},
        {"bit period 0", "t.raw", raw_tape(), false, {"-s", "0"}, 0, "", 0},
        {"bit period negative", "t.raw", raw_tape(), false, {"-s", "-18"}, 0, "", 0},
        {"bit period huge", "t.raw", raw_tape(), false, {"-s", "2147483647"}, 0, "", 0},
    };
}

void check_run(const Case& c, const TempDir& dir)
{
    SCOPED_TRACE(c.what);
    std::string input = dir.path(c.input.empty() ? "missing.raw" : c.input);
    if (c.folder)
        std::filesystem::create_directory(input);
    else if (!c.input.empty())
        dir.write(c.input, c.contents);
    const std::string image = dir.path("out.uef");
    std::remove(image.c_str());
    std::vector<std::string> args{"-i", input, "-o", image};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = run_cassora(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(file_exists(image), c.blocks >= 0);
    if (c.blocks >= 0 && file_exists(image)) {
        EXPECT_EQ(data_blocks(checked_image(image)).size(), static_cast<size_t>(c.blocks));
    }
}

TEST(Faults, Inputs)
{
    TempDir dir;
    for (const Case& c : input_cases())
        check_run(c, dir);
}

// A recording cut at every offset of its header is refused with the message
// for what is missing, or converts once the data chunk has begun.
TEST(Faults, WavCutInsideItsHeader)
{
    const std::vector<uint8_t> wav = wav_bytes();
    TempDir dir;
    // RIFF header 12, format chunk 8 + 16, data chunk header 8: the audio starts at 44.
    for (size_t cut = 0; cut <= 44; ++cut) {
        const char* err = cut < 12 ? kNotWav : cut < 20 ? kNoFormat : cut < 36 ? kShortFormat : cut < 44 ? kNoData : "";
        check_run({"header cut", "cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + cut), false, {},
                   cut < 44 ? 3 : 0, err, cut < 44 ? -1 : 0},
                  dir);
        if (HasFailure()) {
            ADD_FAILURE() << "at offset " << cut;
            return;
        }
    }
}

// Cut anywhere in its audio, a recording gives the blocks that were whole before the cut.
TEST(Faults, WavCutInsideItsData)
{
    const std::vector<uint8_t> wav = wav_bytes();
    const std::vector<synth::Block> blocks = small_tape();
    TempDir dir;
    uint32_t seed = 12345;
    for (int i = 0; i < 8; ++i) {
        seed = seed * 1103515245u + 12345u;
        const size_t cut = 44 + seed % (wav.size() - 44);
        SCOPED_TRACE(cut);
        const std::string input = dir.write("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + cut));
        const ProgramRun run = run_cassora({"-i", input, "-o", dir.path("out.uef")});
        EXPECT_EQ(run.exit_code, 0);
        const auto got = data_blocks(checked_image(dir.path("out.uef")));
        ASSERT_LE(got.size(), blocks.size());
        for (size_t b = 0; b < got.size(); ++b)
            EXPECT_EQ(got[b], blocks[b].bytes);
    }
}

TEST(Faults, Outputs)
{
    TempDir dir;
    const std::string input = dir.write("t.raw", raw_tape());
    struct Output {
        const char* what;
        std::string path;
        std::string err;
    } cases[] = {
        {"a folder that does not exist", dir.path("none/out.uef"), kNoImage},
        {"a path that is a folder", dir.root(), kNoImage},
        {"a full disk", "/dev/full", "ERROR : could not write output file (disk full or write error)\n"},
    };
    for (const Output& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = run_cassora({"-i", input, "-o", c.path});
        EXPECT_EQ(run.exit_code, 4);
        EXPECT_EQ(run.err, c.err);
    }
}

#ifndef _WIN32  // immutable folders, FIFOs and POSIX signals
TEST(Faults, ReadOnlyFolder)
{
    TempDir dir;
    const std::string input = dir.write("t.raw", raw_tape());
    const std::string locked = dir.path("locked");
    mkdir(locked.c_str(), 0755);
    // Root ignores permissions, so the folder is made immutable instead.
    if (run_shell("chattr +i " + shell_quote(locked) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "this file system cannot make a folder immutable";
    const ProgramRun run = run_cassora({"-i", input, "-o", locked + "/out.uef"});
    run_shell("chattr -i " + shell_quote(locked));
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_EQ(run.err, kNoImage);
    EXPECT_FALSE(file_exists(locked + "/out.uef"));
}

// Stopped in the middle of a conversion, the program finishes the image:
// whole gzip stream, closing chunks last, every block loaded so far in it.
TEST(Faults, StopSignalsLeaveAValidImage)
{
    const std::vector<synth::Block> blocks = small_tape();
    std::vector<uint8_t> tape = raw_tape();
    // Samples come in blocks of 65536: silence after the tape lets the last one through.
    tape.insert(tape.end(), 65536, 0x80);
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        const std::string fifo = dir.path("tape.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string image = dir.path("out.uef");
        const std::string out = dir.path("out.txt");
        const pid_t child = fork();
        if (child == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            execl(CASSORA_BINARY, CASSORA_BINARY, "-i", fifo.c_str(), "-o", image.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The whole tape goes in, but the writing end stays open: the program waits for more.
        const int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, tape.data(), tape.size()), static_cast<ssize_t>(tape.size()));
        std::string progress;
        for (int i = 0; i < 500 && progress.find("NEXT") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const auto bytes = read_file(out);
            progress.assign(bytes.begin(), bytes.end());
        }
        ASSERT_NE(progress.find("NEXT"), std::string::npos) << "the conversion never got to the last file";
        kill(child, signal_number);
        int status = 0;
        waitpid(child, &status, 0);
        close(writer);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
        const auto got = data_blocks(checked_image(image));
        ASSERT_EQ(got.size(), blocks.size());
        for (size_t b = 0; b < got.size(); ++b)
            EXPECT_EQ(got[b], blocks[b].bytes);
    }
}

#endif

}  // namespace
