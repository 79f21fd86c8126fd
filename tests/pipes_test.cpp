// The program in a pipeline: the recording from standard input (a file or a
// pipe behind it), the image to standard output, and on POSIX a FIFO, a
// reader that goes away and a terminal; each image the same as through files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/small_tape.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include "tests/support/child_process.h"
#include "tests/support/pseudo_terminal.h"
#endif

namespace {

// Where a WAV file's fields lie: the RIFF header, a 16-byte format chunk, then the data chunk.
constexpr size_t kFormatChunkAt = 12;
constexpr size_t kDataChunkAt = 36;
constexpr size_t kDataSizeAt = 40;

std::vector<uint8_t> with_data_size(std::vector<uint8_t> wav, uint32_t size)
{
    for (size_t i = 0; i < 4; ++i)
        wav[kDataSizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
    return wav;
}

// A chunk of odd size, its pad byte, before the data: skipped as it comes.
std::vector<uint8_t> with_odd_chunk(std::vector<uint8_t> wav)
{
    const uint8_t chunk[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    wav.insert(wav.begin() + kDataChunkAt, std::begin(chunk), std::end(chunk));
    return wav;
}

// The data chunk (its size fitted to the rest) before the format chunk.
std::vector<uint8_t> data_first(const std::vector<uint8_t>& wav)
{
    std::vector<uint8_t> moved(wav.begin(), wav.begin() + kFormatChunkAt);
    moved.insert(moved.end(), wav.begin() + kDataChunkAt, wav.end());
    moved.insert(moved.end(), wav.begin() + kFormatChunkAt, wav.begin() + kDataChunkAt);
    return moved;
}

struct PipeCase {
    const char* what;
    std::vector<uint8_t> recording;
    const char* file_name;  // what the recording is called when read as a file
    Feed feed;
    const char* image;  // -o's word: a file, "-" or /dev/stdout
    int exit_code;
    std::string err;  // with exit code 3: standard error exactly
};
CASSORA_PRINT_ROW_AS_WHAT(PipeCase)

std::vector<PipeCase> pipe_cases()
{
    const std::vector<uint8_t> wav = small_tape_wav();
    const std::vector<uint8_t> raw = small_tape_raw();
    return {
        // Standard input, told by its first bytes.
        {"a WAV from a file", wav, "t.wav", Feed::kFile, "out.uef", 0, ""},
        {"a WAV through a pipe", wav, "t.wav", Feed::kPipe, "out.uef", 0, ""},
        {"raw samples through a pipe", raw, "t.raw", Feed::kPipe, "out.uef", 0, ""},
        // A recorder still writing leaves the size unknown: the samples run to the end.
        {"a WAV of unknown size through a pipe", with_data_size(wav, 0xFFFFFFFF), "t.wav", Feed::kPipe, "out.uef", 0,
         ""},
        {"a WAV of size 0 through a pipe", with_data_size(wav, 0), "t.wav", Feed::kPipe, "out.uef", 0, ""},
        {"a chunk of odd size before the data", with_odd_chunk(wav), "t.wav", Feed::kPipe, "out.uef", 0, ""},
        {"the data before the format", data_first(wav), "t.wav", Feed::kPipe, "out.uef", 3,
         "ERROR : wav file's data comes before its format chunk, which a pipe cannot go back for (give it as a "
         "file): -\n"},
        // Standard output carries the image alone.
        {"a WAV file into standard output", wav, "t.wav", Feed::kFile, "-", 0, ""},
        {"a pipe into a pipe", wav, "t.wav", Feed::kPipe, "-", 0, ""},
        {"/dev/stdout is standard output", raw, "t.raw", Feed::kPipe, "/dev/stdout", 0, ""},
    };
}

class Pipes : public ::testing::TestWithParam<PipeCase> {};

TEST_P(Pipes, GiveTheImageAFileGives)
{
    const PipeCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.write(c.file_name, c.recording);
    const bool to_stdout = std::strcmp(c.image, "out.uef") != 0;
    const std::string image = to_stdout ? c.image : dir.path(c.image);
    const ProgramRun run = run_program_fed(CASSORA_BINARY, {"-i", "-", "-o", image}, file, c.feed);
    ASSERT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.exit_code != 0) {
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(file_exists(dir.path("out.uef")));
        return;
    }
    const std::string piped = dir.path("piped.uef");
    if (to_stdout) {
        ASSERT_TRUE(write_file(piped, run.out));
        // The progress lines went to standard error instead.
        EXPECT_NE(run.err.find("Found :"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Wrote standard output: 2 files in 3 blocks"), std::string::npos) << run.err;
    } else {
        ASSERT_TRUE(file_exists(image));
        std::filesystem::rename(image, piped);
        EXPECT_NE(run.out.find("Found :"), std::string::npos) << run.out;
    }
    const ProgramRun by_name = run_cassora({"-i", file, "-o", dir.path("named.uef")});
    ASSERT_EQ(by_name.exit_code, 0) << by_name.err;
    EXPECT_TRUE(system_gzip_accepts(piped));
    EXPECT_EQ(describe(image_chunks(piped)), describe(image_chunks(dir.path("named.uef"))));
    EXPECT_EQ(decompressed(piped), decompressed(dir.path("named.uef")));
}

INSTANTIATE_TEST_SUITE_P(Table, Pipes, ::testing::ValuesIn(pipe_cases()), NamedByWhat());

// The image through standard output reads back with the lister reading standard input.
TEST(StandardOutput, IsReadByTheListerFromStandardInput)
{
    TempDir dir;
    const std::string wav = dir.write("t.wav", small_tape_wav());
    const ProgramRun run = run_cassora({"-i", wav, "-o", "-"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const std::string image = dir.path("image");
    ASSERT_TRUE(write_file(image, run.out));
    const ProgramRun piped = run_program_fed(CASSORA_CHUNKS, {"-"}, image, Feed::kPipe);
    const ProgramRun named = run_program(CASSORA_CHUNKS, {image});
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_NE(piped.out.find("block NEXT 00"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.substr(piped.out.find('\n')), named.out.substr(named.out.find('\n')));
}

// A run that finds no block writes nothing at all to standard output, as it leaves no file.
TEST(StandardOutput, GetsNothingWithoutABlock)
{
    TempDir dir;
    const std::string silence = dir.write("silence.raw", std::vector<uint8_t>(50000, 0x80));
    for (const Feed feed : {Feed::kFile, Feed::kPipe}) {
        const ProgramRun run = run_program_fed(CASSORA_BINARY, {"-i", "-", "-o", "-"}, silence, feed);
        EXPECT_EQ(run.exit_code, 6);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("The recording is silent"), std::string::npos) << run.err;
    }
}

#ifndef _WIN32
// A FIFO named as a WAV file is read as it comes: the same image as from the file.
TEST(PosixPipes, AWavThroughAFifo)
{
    TempDir dir;
    const std::string wav = dir.write("t.wav", with_data_size(small_tape_wav(), 0xFFFFFFFF));
    const std::string fifo = dir.path("fifo.wav");
    ASSERT_EQ(run_shell("mkfifo " + shell_quote(fifo)), 0);
    const int code =
        run_shell("cat " + shell_quote(wav) + " >" + shell_quote(fifo) + " & " + shell_quote(CASSORA_BINARY) + " -i " +
                  shell_quote(fifo) + " -o " + shell_quote(dir.path("fifo.uef")) + " >/dev/null 2>&1");
    ASSERT_EQ(code, 0);
    ASSERT_EQ(run_cassora({"-i", wav, "-o", dir.path("named.uef")}).exit_code, 0);
    EXPECT_EQ(decompressed(dir.path("fifo.uef")), decompressed(dir.path("named.uef")));
}

// A reader that goes away early: the write error is reported, exit code 4, not a silent death by SIGPIPE.
TEST(PosixPipes, AReaderThatGoesAwayIsAWriteError)
{
    TempDir dir;
    const std::string wav = dir.write("t.wav", small_tape_wav());
    // The reader closes its end, then says so; only then does the program start.
    const std::string gone = shell_quote(dir.path("gone"));
    const std::string command = "{ while [ ! -e " + gone + " ]; do sleep 0.05; done; " + shell_quote(CASSORA_BINARY) +
                                " -i " + shell_quote(wav) + " -o - 2>" + shell_quote(dir.path("err")) + "; echo $? >" +
                                shell_quote(dir.path("code")) + "; } | { exec 0<&-; touch " + gone + "; }";
    ASSERT_EQ(run_shell(command), 0);
    EXPECT_EQ(read_text(dir.path("code")), "4\n");
    EXPECT_NE(read_text(dir.path("err")).find("ERROR : could not write the image to standard output (Broken pipe)\n"),
              std::string::npos)
        << read_text(dir.path("err"));
}

// Standard output on a terminal is refused before anything is read.
TEST(PosixPipes, ATerminalIsRefused)
{
    TempDir dir;
    PseudoTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const std::string wav = dir.write("t.wav", small_tape_wav());
    ChildSetup setup;
    setup.args = {CASSORA_BINARY, "-i", wav, "-o", "-"};
    setup.stdout_path = terminal.name;
    setup.stderr_path = dir.path("err");
    const ChildResult result = run_child(setup, std::chrono::seconds(30));
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 4);
    EXPECT_EQ(read_text(dir.path("err")),
              "ERROR : will not write the image to standard output: it is a terminal "
              "(send it to a file or a pipe, or name the image with -o)\n");
    EXPECT_EQ(terminal.drain(), "");
}
#endif

}  // namespace
