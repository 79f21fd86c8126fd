// Faults that need POSIX: an immutable folder, FIFOs and signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/image_shape.h"
#include "tests/support/images.h"
#include "tests/support/polling.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"
#include "uef/uef_image.h"

namespace {

// Stops a child that waits on a FIFO with signal_number, then closes the
// FIFO's writing end, which the child held open; the child must have
// finished as a stopped conversion does.
void expect_stopped(pid_t child, int signal_number, int writer)
{
    kill(child, signal_number);
    const ChildResult result = wait_child(child, std::chrono::seconds(30));
    close(writer);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.code, 130);
}

TEST(PosixFaults, ReadOnlyFolder)
{
    TempDir dir;
    const std::string input = dir.write("t.raw", small_tape().raw());
    const std::string locked = dir.path("locked");
    mkdir(locked.c_str(), 0755);
    // Root ignores permissions, so the folder is made immutable instead.
    if (run_shell("chattr +i " + shell_quote(locked) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "this file system cannot make a folder immutable";
    const ProgramRun run = run_cassora({"-i", input, "-o", locked + "/out.uef"});
    run_shell("chattr -i " + shell_quote(locked));
    EXPECT_EQ(run.exit_code, 4);
    EXPECT_EQ(run.err, "ERROR : could not create output file: " + locked + "/out.uef (Operation not permitted)\n");
    EXPECT_FALSE(file_exists(locked + "/out.uef"));
}

// Stopped in the middle of a conversion, the program finishes the image:
// whole gzip stream, closing chunks last, every block loaded so far in it.
TEST(PosixFaults, StopSignalsLeaveAValidImage)
{
    const std::vector<synth::Block> blocks = small_tape().blocks;
    std::vector<uint8_t> tape = small_tape().raw();
    // Samples come in blocks of 65536: silence after the tape lets the last one through.
    tape.insert(tape.end(), 65536, 0x80);
    for (int signal_number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal_number);
        TempDir dir;
        const std::string fifo = dir.path("tape.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string image = dir.path("out.uef");
        const std::string out = dir.path("out.txt");
        ChildSetup setup;
        setup.args = {CASSORA_BINARY, "-i", fifo, "-o", image};
        setup.stdout_path = out;
        const pid_t child = start_child(setup);
        ASSERT_GT(child, 0);
        // The whole tape goes in, but the writing end stays open: the program waits for more.
        const int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, tape.data(), tape.size()), static_cast<ssize_t>(tape.size()));
        const bool last_file_came =
            wait_until([&] { return read_text(out).find("NEXT") != std::string::npos; }, std::chrono::seconds(5));
        ASSERT_TRUE(last_file_came) << "the conversion never got to the last file";
        ASSERT_NO_FATAL_FAILURE(expect_stopped(child, signal_number, writer));
        const auto got = image_tape_blocks(checked_image(image));
        ASSERT_EQ(got.size(), blocks.size());
        for (size_t b = 0; b < got.size(); ++b)
            EXPECT_EQ(got[b], blocks[b].bytes);
    }
}

// Stopped while a second recording is read, the program writes what the
// recordings held so far, merged: here the second one's FAULT 01 fills the
// first one's hole.
TEST(PosixFaults, AStopDuringASecondRecordingWritesTheMergeSoFar)
{
    const std::vector<synth::Block> blocks = small_tape().blocks;
    std::vector<synth::Block> worn = blocks;
    synth::corrupt_byte(worn[1], 40);
    TempDir dir;
    const std::string first = dir.write("a.raw", TestTape{worn, small_tape().signal}.raw());
    const std::string fifo = dir.path("b.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string image = dir.path("out.uef");
    const std::string out = dir.path("out.txt");
    const std::string err = dir.path("err.txt");
    ChildSetup setup;
    setup.args = {CASSORA_BINARY, "-i", first, "-i", fifo, "-o", image};
    setup.stdout_path = out;
    setup.stderr_path = err;
    const pid_t child = start_child(setup);
    ASSERT_GT(child, 0);
    const int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    // All of the second recording, but the writing end stays open: the program waits for more.
    std::vector<uint8_t> tape = small_tape().raw();
    tape.insert(tape.end(), 65536, 0x80);
    ASSERT_EQ(write(writer, tape.data(), tape.size()), static_cast<ssize_t>(tape.size()));
    const bool second_read = wait_until(
        [&] {
            const std::string text = read_text(out);
            const size_t at = text.find("NEXT 00");
            return at != std::string::npos && text.find("NEXT 00", at + 1) != std::string::npos;
        },
        std::chrono::seconds(10));
    ASSERT_TRUE(second_read) << "the second recording was never read to its end";
    ASSERT_NO_FATAL_FAILURE(expect_stopped(child, SIGINT, writer));
    EXPECT_EQ(read_text(err).rfind("Recording 2 of 2: " + fifo + "\nWrote " + image +
                                       " from 2 recordings: 2 files in 3 blocks; every file came through whole.\n",
                                   0),
              0u)
        << read_text(err);
    const auto got = image_tape_blocks(checked_image(image));
    ASSERT_EQ(got.size(), blocks.size());
    for (size_t b = 0; b < got.size(); ++b)
        EXPECT_EQ(got[b], blocks[b].bytes);
}

// A device is written as it stands: there is no earlier image to keep.
TEST(PosixFaults, ADeviceIsWrittenInPlace)
{
    TempDir dir;
    const ProgramRun run = run_cassora({"-i", dir.write("t.raw", small_tape().raw()), "-o", "/dev/null"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "Wrote /dev/null: 2 files in 3 blocks; every file came through whole.\n");
}

// Killed outright in the middle of a conversion, the program leaves an
// earlier image as it was and the blocks it had written beside it, readable,
// in the file named .partial or, for a name too long for that, in the one it
// named on standard error before it read anything; the next run names
// them, and neither overwrites them nor leaves anything behind.
TEST(PosixFaults, AKilledRunLeavesItsBlocksBesideTheImage)
{
    const size_t longest = static_cast<size_t>(pathconf(testing::TempDir().c_str(), _PC_NAME_MAX));
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"a short name", "out.uef"},
        {"a name too long for .partial", std::string(longest - 4, 'n') + ".uef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::vector<synth::Block> blocks = small_tape().blocks;
        const std::string image = dir.write(c.name, std::string("UEF File!\0\x05\x00", 12) + "earlier");
        const std::vector<uint8_t> earlier = read_file(image);
        const std::string fifo = dir.path("tape.fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        ChildSetup setup;
        setup.args = {CASSORA_BINARY, "-i", fifo, "-o", image};
        setup.stdout_path = dir.path("out.txt");
        setup.stderr_path = dir.path("err.txt");
        const pid_t child = start_child(setup);
        ASSERT_GT(child, 0);
        const int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        // The tape up to the middle of FAULT 01: FAULT 00 is read whole, and the program waits for more.
        std::vector<uint8_t> tape = small_tape().raw();
        tape.resize(tape.size() * 2 / 3);
        ASSERT_EQ(write(writer, tape.data(), tape.size()), static_cast<ssize_t>(tape.size()));
        ASSERT_TRUE(wait_until([&] { return read_text(dir.path("out.txt")).find("FAULT 00") != std::string::npos; },
                               std::chrono::seconds(10)));
        kill(child, SIGKILL);
        wait_child(child, std::chrono::seconds(10));
        close(writer);

        // Where the blocks are: as the run said, or beside the image as always.
        const std::string said = read_text(dir.path("err.txt"));
        const std::string before = "Writing the image to ",
                          after = " until the run ends: its name with .partial is too long.\n";
        std::string partial = image + ".partial";
        if (said.starts_with(before) && said.ends_with(after))
            partial = said.substr(before.size(), said.size() - before.size() - after.size());
        else
            EXPECT_EQ(said, "") << "the run said nothing else before it was killed";
        EXPECT_EQ(c.name.size() + 8 > longest, partial != image + ".partial") << "named: " << said;
        EXPECT_EQ(read_file(image), earlier);
        UefImage left;
        std::string problem;
        EXPECT_FALSE(read_uef_image(partial, left, problem)) << "a killed run cannot end its stream";
        EXPECT_EQ(image_tape_blocks(left.chunks), std::vector<std::vector<uint8_t>>{blocks[0].bytes});
        const std::vector<uint8_t> kept = read_file(partial);

        const ProgramRun again = run_cassora({"-i", dir.write("t.raw", small_tape().raw()), "-o", image});
        EXPECT_EQ(again.exit_code, 0);
        // Before anything else, the next run names what the killed one left.
        EXPECT_EQ(again.err.rfind(partial + " is there from an earlier run of this image that did not finish", 0), 0u)
            << again.err;
        EXPECT_EQ(image_tape_blocks(checked_image(image)).size(), blocks.size());
        EXPECT_EQ(read_file(partial), kept);
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.root()))
            ++files;
        EXPECT_EQ(files, 6u) << "the recording, the FIFO, the image, the killed run's blocks and its two outputs";
    }
}

}  // namespace
