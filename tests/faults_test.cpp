/*
 * Runs the built program on faulty inputs and unwritable outputs and compares its exit code and
 * the whole of its standard error with expected text. Each case names an input written into a
 * shared temporary folder, or a folder in its place. check_run removes any earlier image, runs the
 * program, and checks whether an image exists and how many data blocks it holds. WAV headers are
 * cut at every offset, audio is cut at pseudo-random offsets, and rate and size fields are patched
 * in a 16-bit stereo recording. The codes seen are 0 for whole files, 3 for a refused input, 4 for
 * an output error, 6 when nothing was read and 7 when some file is incomplete.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/image_shape.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

// Standard error, with $IN for the input's path and $OUT for the image's.
constexpr const char* kNotWav = "ERROR : doesn't appear to be a valid wav file: $IN\n";
constexpr const char* kNoFormat = "ERROR : wav file has no format chunk: $IN\n";
constexpr const char* kShortFormat = "ERROR : wav file format chunk is incomplete: $IN\n";
constexpr const char* kNoData = "ERROR : wav file has no data chunk: $IN\n";
// The part in parentheses is the system's description of the error.
constexpr const char* kNoFile = "ERROR : could not open named file: $IN (No such file or directory)\n";
constexpr const char* kFolder = "ERROR : could not open named file: $IN (Is a directory)\n";
// The small tape holds two files in three blocks, which matches the 3 in the cases that expect
// this text.
constexpr const char* kWhole = "Wrote $OUT: 2 files in 3 blocks; every file came through whole.\n";
// A recording without one sample says so, whatever its kind.
constexpr const char* kNothingAtAll =
    "ERROR : no tape block was read whole from $IN (no damaged block either)\n"
    "The recording holds no sound at all: it is empty, or cut short before its first sample.\n";
// Given when the recording does have samples but no block was read from them, as with the rate of
// 1000000.
constexpr const char* kNothingWav =
    "ERROR : no tape block was read whole from $IN (no damaged block either)\n"
    "Check that it is a recording of a tape, neither too quiet nor clipped.\n";

// err is compared whole after filling in the paths. When blocks is -1, no image may exist.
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

std::string bad_rate(const std::string& rate)
{
    return "ERROR : wav file has a sample rate of " + rate + "; only 1 to 1000000 samples a second are read: $IN\n";
}

// Writes the rate little-endian into bytes 24 to 27, just after RIFF (12), the chunk id and size
// (8), format (2) and channels (2). For example, 22050 (0x5622) is written as 22 56 00 00.
std::vector<uint8_t> with_rate(std::vector<uint8_t> wav, uint32_t rate)
{
    for (int i = 0; i < 4; ++i)
        wav[24 + i] = static_cast<uint8_t>(rate >> (8 * i));  // the format chunk's rate field
    return wav;
}

// Every occurrence of each key is replaced, searching from the start of the text each time.
std::string filled(std::string text, const std::string& input, const std::string& image)
{
    for (auto [key, value] : {std::pair<std::string, std::string>{"$IN", input}, {"$OUT", image}})
        for (size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

std::vector<Case> input_cases()
{
    const std::vector<uint8_t> wav = small_tape().wav({.bits = 16, .channels = 2});
    // A JUNK chunk is put between the RIFF header and the format chunk, with the size 0x7FFFFFF0.
    // Skipping it passes the end of the file, so no format chunk is found and the exit code is 3.
    std::vector<uint8_t> junk_too_long(wav.begin(), wav.begin() + 12);
    for (uint8_t b : std::vector<uint8_t>{'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0x7F})  // a size past the end
        junk_too_long.push_back(b);
    junk_too_long.insert(junk_too_long.end(), wav.begin() + 12, wav.end());
    std::vector<uint8_t> data_too_long = wav;
    // Bytes 40 to 43 hold the data chunk's size. Even at 0x7F7F7F7F, the three blocks are still
    // read whole with exit code 0.
    for (int i = 0; i < 4; ++i)
        data_too_long[40 + i] = 0x7F;  // the data chunk claims more than the file holds
    // An empty raw file gets the nothing-read message with code 6, while an empty WAV file is
    // refused with code 3. The rate of 1000000 is accepted, but nothing is read at it.
    return {
        {"missing raw file", "", {}, false, {}, 3, kNoFile, -1},
        {"a folder as a raw file", "dir", {}, true, {}, 3, kFolder, -1},
        {"a folder as a wav file", "dir.wav", {}, true, {}, 3, kFolder, -1},
        {"zero-length raw file", "empty.raw", {}, false, {}, 6, kNothingAtAll, -1},
        {"zero-length wav file", "empty.wav", {}, false, {}, 3, kNotWav, -1},
        {"a clean wav", "t.wav", wav, false, {}, 0, kWhole, 3},
        {"wav rate all ones", "r.wav", with_rate(wav, 0xFFFFFFFF), false, {}, 3, bad_rate("4294967295"), -1},
        {"wav rate two thousand million",
         "r.wav",
         with_rate(wav, 2000000000),
         false,
         {},
         3,
         bad_rate("2000000000"),
         -1},
        {"wav rate zero", "r.wav", with_rate(wav, 0), false, {}, 3, bad_rate("0"), -1},
        {"wav rate the highest read", "r.wav", with_rate(wav, 1000000), false, {}, 6, kNothingWav, -1},
        {"a chunk size past the end before the format", "j.wav", junk_too_long, false, {}, 3, kNoFormat, -1},
        {"a data size past the end", "d.wav", data_too_long, false, {}, 0, kWhole, 3},
        {"raw rate right", "t.raw", small_tape().raw(), false, {"-f", "22050"}, 0, kWhole, 3},
    };
}

void check_run(const Case& c, const TempDir& dir)
{
    SCOPED_TRACE(c.what);
    // With no input named, missing.raw is never written, so the open fails.
    std::string input = dir.path(c.input.empty() ? "missing.raw" : c.input);
    if (c.folder)
        std::filesystem::create_directory(input);
    else if (!c.input.empty())
        dir.write(c.input, c.contents);
    const std::string image = dir.path("out.uef");
    // The cases share one folder, so an image left by an earlier case is removed to keep
    // file_exists about this run only.
    std::remove(image.c_str());
    std::vector<std::string> args{"-i", input, "-o", image};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ProgramRun run = run_cassora(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, filled(c.err, input, image));
    EXPECT_EQ(file_exists(image), c.blocks >= 0);
    if (c.blocks >= 0 && file_exists(image)) {
        EXPECT_EQ(image_tape_blocks(checked_image(image)).size(), static_cast<size_t>(c.blocks));
    }
}

TEST(Faults, Inputs)
{
    TempDir dir;
    for (const Case& c : input_cases())
        check_run(c, dir);
}

// A recording cut at every offset of its header is refused with the message
// for what is missing, or converts once the data chunk has begun (into no
// block: there is no sound yet).
TEST(Faults, WavCutInsideItsHeader)
{
    const std::vector<uint8_t> wav = small_tape().wav({.bits = 16, .channels = 2});
    TempDir dir;
    // RIFF header 12, format chunk 8 + 16, data chunk header 8: the audio starts at 44.
    for (size_t cut = 0; cut <= 44; ++cut) {
        // Below 12 bytes the RIFF header is incomplete. From 12 to 19 the format chunk's header
        // is, and from 20 to 35 its 16-byte body. From 36 to 43 the data header is missing. At 44
        // the header is whole but holds no audio, so the exit code is 6.
        const char* err = cut < 12   ? kNotWav
                          : cut < 20 ? kNoFormat
                          : cut < 36 ? kShortFormat
                          : cut < 44 ? kNoData
                                     : kNothingAtAll;
        check_run({"header cut",
                   "cut.wav",
                   std::vector<uint8_t>(wav.begin(), wav.begin() + cut),
                   false,
                   {},
                   cut < 44 ? 3 : 6,
                   err,
                   -1},
                  dir);
        // Stops at the first failing offset and names it, rather than repeating failures for the
        // rest of the 45 offsets.
        if (HasFailure()) {
            ADD_FAILURE() << "at offset " << cut;
            return;
        }
    }
}

// Cut anywhere in its audio, a recording gives the blocks that were whole
// before the cut, and its exit code says whether they make whole files:
// FAULT has two blocks, NEXT one.
TEST(Faults, WavCutInsideItsData)
{
    const std::vector<uint8_t> wav = small_tape().wav({.bits = 16, .channels = 2});
    const std::vector<synth::Block> blocks = small_tape().blocks;
    TempDir dir;
    uint32_t seed = 12345;
    for (int i = 0; i < 8; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The fixed seed repeats the same eight cuts on every run. Each cut falls between 44 and
        // one byte before the end, inside the audio.
        const size_t cut = 44 + seed % (wav.size() - 44);
        SCOPED_TRACE(cut);
        const std::string input = dir.write("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + cut));
        const std::string image = dir.path("out.uef");
        std::remove(image.c_str());
        const ProgramRun run = run_cassora({"-i", input, "-o", image});
        // A cut before the first block ends leaves no image and must give code 6.
        if (!file_exists(image)) {
            EXPECT_EQ(run.exit_code, 6);
            continue;
        }
        const auto got = image_tape_blocks(checked_image(image));
        ASSERT_LE(got.size(), blocks.size());
        ASSERT_GE(got.size(), 1u);
        for (size_t b = 0; b < got.size(); ++b)
            EXPECT_EQ(got[b], blocks[b].bytes);
        // One block is only part of FAULT, so the code is 7. Two blocks make FAULT whole, and
        // three add NEXT, and both give 0.
        EXPECT_EQ(run.exit_code, got.size() == 1 ? 7 : 0);
    }
}

TEST(Faults, Outputs)
{
    TempDir dir;
    const std::string input = dir.write("t.raw", small_tape().raw());
    struct Output {
        const char* what;
        std::string path;
        std::string err;
    } cases[] = {
        {"a folder that does not exist", dir.path("none/out.uef"),
         "ERROR : could not create output file: $OUT (No such file or directory)\n"},
        {"a path that is a folder", dir.root(), "ERROR : could not create output file: $OUT (Is a directory)\n"},
        {"a full disk", "/dev/full",
         "ERROR : could not write output file (disk full or write error): /dev/full (No space left on device)\n"},
    };
    for (const Output& c : cases) {
        SCOPED_TRACE(c.what);
        // When /dev/full is absent, that case is skipped and not failed.
        if (c.path == "/dev/full" && !file_exists(c.path))
            continue;  // no full device on this system
        const ProgramRun run = run_cassora({"-i", input, "-o", c.path});
        // Every output failure gives exit code 4 and exactly the message for its cause.
        EXPECT_EQ(run.exit_code, 4);
        EXPECT_EQ(run.err, filled(c.err, input, c.path));
    }
}

}  // namespace
