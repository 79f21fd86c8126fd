/*
 * Helpers for the capture program tests. make_tape writes the tape to tape.raw, converts that file
 * with the program and keeps its "Found" lines and image chunks as the reference. config_for
 * points a test device at the same file, and start_capture runs a capture with that configuration
 * into live.uef, sharing the reference conversion's options. expect_whole_image then compares the
 * capture's image with the reference. Tmux drives tmux through popen.
 */
#include "tests/capture/capture_fixture.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/polling.h"

using namespace std::chrono_literals;

std::string env_or_empty(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

size_t count_found(const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : split_lines(text))
        n += line.rfind("Found", 0) == 0;
    return n;
}

bool wait_for_found(const std::string& path, size_t found, std::chrono::seconds limit)
{
    // Re-reads the whole file on every poll, since the child is still appending to it.
    return wait_until([&] { return count_found(read_text(path)) >= found; }, limit, 20ms);
}

std::string whole_report(const std::string& image)
{
    return "Wrote " + image + ": 2 files in 3 blocks; every file came through whole.\n";
}

void CaptureProgramTest::SetUp()
{
    ASSERT_FALSE(test_plugin_path().empty()) << "CASSORA_ALSA_TEST_PLUGIN is not set";
}

void CaptureProgramTest::make_tape(int rate, bool square_waves, double noise, std::optional<double> amplitude)
{
    tape = capture_tape(rate);
    tape.signal.shape = square_waves ? synth::Shape::Square : synth::Shape::Sine;
    tape.signal.noise = noise;
    if (amplitude)
        tape.signal.amplitude = *amplitude;
    ASSERT_TRUE(write_file(dir.path("tape.raw"), tape.raw()));
    ChildSetup setup;
    setup.args = {cassora, "-i", dir.path("tape.raw"), "-f", std::to_string(rate), "-o", dir.path("ref.uef")};
    // Options go straight after the program name, where start_capture puts them too, so both runs
    // decode alike.
    setup.args.insert(setup.args.begin() + 1, options.begin(), options.end());
    setup.stdout_path = dir.path("ref.out");
    const ChildResult result = run_child(setup, 60s);
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.code, 0);
    reference_out = read_text(dir.path("ref.out"));
    // The file conversion must find every block, or the live comparisons would have no valid
    // reference.
    ASSERT_EQ(count_found(reference_out), tape.blocks.size()) << reference_out;
    reference_chunks = image_chunks(dir.path("ref.uef"));
    ASSERT_EQ(image_tape_blocks(reference_chunks), tape.block_bytes());
}

std::string CaptureProgramTest::config_for(TestDevice device)
{
    // The device reads this file when ALSA opens it, so tape.raw must be written before the
    // capture starts.
    device.file = dir.path("tape.raw");
    const std::string path = dir.path("alsa.conf");
    // EXPECT rather than ASSERT because the function returns a value; the path comes back even if
    // the write failed.
    EXPECT_TRUE(write_file(path, test_device_config(device)));
    return path;
}

pid_t CaptureProgramTest::start_capture(const std::string& config, const std::vector<std::string>& more)
{
    ChildSetup setup;
    setup.args = {cassora, "-o", dir.path("live.uef")};
    setup.args.insert(setup.args.begin() + 1, options.begin(), options.end());
    setup.args.insert(setup.args.end(), more.begin(), more.end());
    setup.env = {{"ALSA_CONFIG_PATH", config}};
    setup.stdout_path = dir.path("live.out");
    setup.stderr_path = dir.path("live.err");
    return start_child(setup);
}

void CaptureProgramTest::expect_whole_image()
{
    const std::vector<UefChunk> chunks = image_chunks(dir.path("live.uef"));
    EXPECT_EQ(image_tape_blocks(chunks), tape.block_bytes());
    EXPECT_EQ(chunks, reference_chunks);
}

Tmux::Tmux(std::string program) : program_(std::move(program))
{
    // Named by the test process's pid, so concurrent test processes get separate servers.
    socket_ = "cassora-capture-" + std::to_string(getpid());
}

Tmux::~Tmux()
{
    run("kill-server");
}

std::string Tmux::run(const std::string& args) const
{
    // Unsetting TMUX keeps tmux from acting as nested in the caller's session; -f /dev/null skips
    // any user configuration, and 2>&1 returns errors in the output.
    const std::string command = "env -u TMUX '" + program_ + "' -L " + socket_ + " -f /dev/null " + args + " 2>&1";
    std::string out;
    // If popen fails, the result is empty.
    if (FILE* p = popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk{};
        size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), p)) > 0)
            out.append(chunk.data(), got);
        pclose(p);
    }
    return out;
}
