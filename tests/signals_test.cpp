// Faults that need POSIX: an immutable folder, FIFOs and signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tape/image_content.h"
#include "tests/small_tape.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/polling.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kNoImage = "ERROR : could not create output file\n";

TEST(PosixFaults, ReadOnlyFolder)
{
    TempDir dir;
    const std::string input = dir.write("t.raw", small_tape_raw());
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
TEST(PosixFaults, StopSignalsLeaveAValidImage)
{
    const std::vector<synth::Block> blocks = small_tape();
    std::vector<uint8_t> tape = small_tape_raw();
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
        kill(child, signal_number);
        const ChildResult result = wait_child(child, std::chrono::seconds(30));
        close(writer);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.code, 130);
        const auto got = image_tape_blocks(checked_image(image));
        ASSERT_EQ(got.size(), blocks.size());
        for (size_t b = 0; b < got.size(); ++b)
            EXPECT_EQ(got[b], blocks[b].bytes);
    }
}

}  // namespace
