// The program in POSIX pipelines: a recording through a FIFO or a pipe by
// name, readers that go away, standard output by its other names, and on a
// terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

// Where the data chunk's size lies in a WAV file of a 16-byte format chunk.
constexpr size_t kDataSizeAt = 40;

// The WAV with its data chunk claiming size bytes.
std::vector<uint8_t> with_data_size(std::vector<uint8_t> wav, uint32_t size)
{
    for (size_t i = 0; i < 4; ++i)
        wav[kDataSizeAt + i] = static_cast<uint8_t>(size >> (8 * i));
    return wav;
}

// A FIFO named as a WAV file is read as it comes: the same image as from the file.
TEST(PosixPipes, AWavThroughAFifo)
{
    TempDir dir;
    const std::string wav =
        dir.write("t.wav", with_data_size(small_tape().wav({.bits = 16, .channels = 2}), 0xFFFFFFFF));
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
    const std::string wav = dir.write("t.wav", small_tape().wav({.bits = 16, .channels = 2}));
    // The reader is gone before the program starts: a reader that took a byte
    // first could let a small image fit the pipe whole and never see the error.
    const std::string command = "{ sleep 1; " + shell_quote(CASSORA_BINARY) + " -i " + shell_quote(wav) + " -o - 2>" +
                                shell_quote(dir.path("err")) + "; echo $? >" + shell_quote(dir.path("code")) +
                                "; } | true";
    ASSERT_EQ(run_shell(command), 0);
    EXPECT_EQ(read_text(dir.path("code")), "4\n");
    EXPECT_NE(read_text(dir.path("err")).find("ERROR : could not write the image to standard output (Broken pipe)\n"),
              std::string::npos)
        << read_text(dir.path("err"));
}

// Standard output on a terminal is refused before anything is read, by any of its names.
TEST(PosixPipes, ATerminalIsRefused)
{
    for (const char* image : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(image);
        TempDir dir;
        PseudoTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        const std::string wav = dir.write("t.wav", small_tape().wav({.bits = 16, .channels = 2}));
        ChildSetup setup;
        setup.args = {CASSORA_BINARY, "-i", wav, "-o", image};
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
}

// Runs cassora with args, its standard output a pipe whose reader went away
// before it started (so every progress line meets a closed pipe, as after
// `| head -1`), its standard error to err.
ChildResult run_with_reader_gone(const std::vector<std::string>& args, const std::string& err)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    close(ends[0]);
    ChildSetup setup;
    setup.args = {CASSORA_BINARY};
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.stdout_fd = ends[1];
    setup.stderr_path = err;
    const ChildResult result = run_child(setup, std::chrono::seconds(60));
    close(ends[1]);
    return result;
}

// A reader of the progress lines that goes away does not end the run: the
// image and the report are those of a run whose progress lines went to a file.
TEST(PosixPipes, AProgressReaderThatGoesAwayLeavesTheRunWhole)
{
    const struct Row {
        const char* what;
        std::vector<std::string> recordings;
    } rows[] = {
        // Written block by block as it is read.
        {"one recording", {"t.wav"}},
        // Written from the merge once both are read.
        {"two recordings merged", {"t.wav", "t.raw"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        dir.write("t.wav", small_tape().wav({.bits = 16, .channels = 2}));
        dir.write("t.raw", small_tape().raw());
        std::vector<std::string> args;
        for (const std::string& recording : r.recordings)
            args.insert(args.end(), {"-i", dir.path(recording)});
        args.insert(args.end(), {"-o", dir.path("out.uef")});

        const ProgramRun into_file = run_cassora(args);
        ASSERT_EQ(into_file.exit_code, 0) << into_file.err;
        ASSERT_NE(into_file.out.find("Found :"), std::string::npos) << "no progress line to lose";
        std::filesystem::rename(dir.path("out.uef"), dir.path("file.uef"));

        const ChildResult gone = run_with_reader_gone(args, dir.path("err"));
        ASSERT_TRUE(gone.exited) << "ended by a signal";
        EXPECT_EQ(gone.code, 0);
        EXPECT_EQ(read_text(dir.path("err")), into_file.err);
        EXPECT_TRUE(system_gzip_accepts(dir.path("out.uef")));
        EXPECT_EQ(decompressed(dir.path("out.uef")), decompressed(dir.path("file.uef")));
        EXPECT_FALSE(file_exists(dir.path("out.uef.partial")));
    }
}

// Where standard output goes when the image is named by another of its names.
enum class Into { kPipe, kFifo, kFile };

struct OtherName {
    const char* what;
    const char* image;  // -o's word; null: the FIFO that standard output goes to, by its own name
    Into into;
};
CASSORA_PRINT_ROW_AS_WHAT(OtherName)

class StandardOutputByAnotherName : public ::testing::TestWithParam<OtherName> {};

// The image alone goes to standard output, the progress lines to standard
// error, as with -o -, and the image is the one a file by name gets.
TEST_P(StandardOutputByAnotherName, IsStandardOutput)
{
    const OtherName& c = GetParam();
    TempDir dir;
    const std::string wav = dir.write("t.wav", small_tape().wav({.bits = 16, .channels = 2}));
    const std::string out = dir.path("out"), err = dir.path("err"), code = dir.path("code");
    const std::string fifo = dir.path("out.fifo");
    const std::string image = c.image ? c.image : fifo;
    const std::string cassora = shell_quote(CASSORA_BINARY) + " -i " + shell_quote(wav) + " -o " + shell_quote(image) +
                                " 2>" + shell_quote(err);
    std::string command;
    switch (c.into) {
    case Into::kPipe:
        command = "{ " + cassora + "; echo $? >" + shell_quote(code) + "; } | cat >" + shell_quote(out);
        break;
    case Into::kFifo:
        ASSERT_EQ(run_shell("mkfifo " + shell_quote(fifo)), 0);
        command = "cat " + shell_quote(fifo) + " >" + shell_quote(out) + " & " + cassora + " >" + shell_quote(fifo) +
                  "; echo $? >" + shell_quote(code) + "; wait";
        break;
    case Into::kFile:
        command = cassora + " >" + shell_quote(out) + "; echo $? >" + shell_quote(code);
        break;
    }
    ASSERT_EQ(run_shell(command), 0);
    EXPECT_EQ(read_text(code), "0\n");
    const std::string said = read_text(err);
    EXPECT_NE(said.find("Found :      FAULT 00"), std::string::npos) << said;
    EXPECT_NE(said.find("Wrote standard output: 2 files in 3 blocks; every file came through whole.\n"),
              std::string::npos)
        << said;
    ASSERT_EQ(run_cassora({"-i", wav, "-o", dir.path("named.uef")}).exit_code, 0);
    EXPECT_TRUE(system_gzip_accepts(out));
    EXPECT_EQ(decompressed(out), decompressed(dir.path("named.uef")));
}

INSTANTIATE_TEST_SUITE_P(Table, StandardOutputByAnotherName,
                         ::testing::ValuesIn(std::vector<OtherName>{
                             // The system's names for the descriptor.
                             {"/dev/fd/1 into a pipe", "/dev/fd/1", Into::kPipe},
                             {"/dev/stdout into a pipe", "/dev/stdout", Into::kPipe},
                             // Any name of the pipe standard output is.
                             {"the FIFO it goes into, by that FIFO's name", nullptr, Into::kFifo},
                             // Into a file, the system's names still mean standard output, as - does.
                             {"/dev/fd/1 into a file", "/dev/fd/1", Into::kFile},
                         }),
                         NamedByWhat());

// How an input read as it comes is given.
enum class Via {
    kFifo,                 // a FIFO named fifo_name
    kProcessSubstitution,  // bash's <(...)
    kStandardInputByName,  // -i /dev/stdin, a pipe behind it
};

struct ComingCase {
    const char* what;
    std::vector<uint8_t> recording;
    Via via;
    const char* fifo_name;  // with kFifo
    const char* file_name;  // the same bytes as a file, for the image it gives
    int exit_code;
    std::string err;  // with exit code 3: standard error exactly, $IN standing for the input's name
};
CASSORA_PRINT_ROW_AS_WHAT(ComingCase)

std::vector<ComingCase> coming_cases()
{
    const std::vector<uint8_t> wav = small_tape().wav({.bits = 16, .channels = 2});
    const std::vector<uint8_t> raw = small_tape().raw();
    std::vector<uint8_t> flac = {'f', 'L', 'a', 'C', 0, 0, 0, 34};
    flac.resize(4096);
    const std::string uef("UEF File!\0\x05\x00", 12);
    return {
        // By its first bytes, whatever its name.
        {"a WAV through a FIFO of another name", wav, Via::kFifo, "tape.fifo", "t.wav", 0, ""},
        {"a WAV through <(...)", wav, Via::kProcessSubstitution, nullptr, "t.wav", 0, ""},
        {"a WAV through /dev/stdin", wav, Via::kStandardInputByName, nullptr, "t.wav", 0, ""},
        {"raw samples through /dev/stdin", raw, Via::kStandardInputByName, nullptr, "t.raw", 0, ""},
        {"a FLAC through a FIFO named .wav: its bytes say FLAC, which a pipe cannot give", flac, Via::kFifo, "tape.wav",
         nullptr, 3, "ERROR : a FLAC recording is not read through a pipe (give the file's name with -i): $IN\n"},
        {"a UEF image through a FIFO", std::vector<uint8_t>(uef.begin(), uef.end()), Via::kFifo, "tape.raw", nullptr, 3,
         "ERROR : this is a UEF tape image, not a recording (name the image to write with -o, the recording with "
         "-i): $IN\n"},
        // Bytes that say nothing: the name says, as a file's does.
        {"raw samples through a FIFO named .wav", raw, Via::kFifo, "tape.wav", nullptr, 3,
         "ERROR : doesn't appear to be a valid wav file: $IN\n"},
    };
}

class ThroughAPipe : public ::testing::TestWithParam<ComingCase> {};

TEST_P(ThroughAPipe, IsKnownByItsFirstBytes)
{
    const ComingCase& c = GetParam();
    TempDir dir;
    const std::string recording = dir.write("recording", c.recording);
    const std::string image = dir.path("out.uef"), err = dir.path("err"), code = dir.path("code");
    const std::string tail =
        " -o " + shell_quote(image) + " >/dev/null 2>" + shell_quote(err) + "; echo $? >" + shell_quote(code);
    std::string command;
    std::string input;
    switch (c.via) {
    case Via::kFifo:
        input = dir.path(c.fifo_name);
        ASSERT_EQ(run_shell("mkfifo " + shell_quote(input)), 0);
        // The writer goes when the program does, whether it read everything or not.
        command = "cat " + shell_quote(recording) + " >" + shell_quote(input) + " 2>/dev/null & " +
                  shell_quote(CASSORA_BINARY) + " -i " + shell_quote(input) + tail + "; wait";
        break;
    case Via::kProcessSubstitution:
        command =
            "bash -c " + shell_quote(shell_quote(CASSORA_BINARY) + " -i <(cat " + shell_quote(recording) + ")" + tail);
        break;
    case Via::kStandardInputByName:
        input = "/dev/stdin";
        command =
            "cat " + shell_quote(recording) + " 2>/dev/null | " + shell_quote(CASSORA_BINARY) + " -i /dev/stdin" + tail;
        break;
    }
    ASSERT_EQ(run_shell(command), 0);
    EXPECT_EQ(read_text(code), std::to_string(c.exit_code) + "\n") << read_text(err);
    if (c.exit_code != 0) {
        std::string expected = c.err;
        expected.replace(expected.find("$IN"), 3, input);
        EXPECT_EQ(read_text(err), expected);
        EXPECT_FALSE(file_exists(image));
        return;
    }
    const std::string file = dir.write(c.file_name, c.recording);
    ASSERT_EQ(run_cassora({"-i", file, "-o", dir.path("named.uef")}).exit_code, 0);
    EXPECT_EQ(decompressed(image), decompressed(dir.path("named.uef")));
}

INSTANTIATE_TEST_SUITE_P(Table, ThroughAPipe, ::testing::ValuesIn(coming_cases()), NamedByWhat());

}  // namespace
