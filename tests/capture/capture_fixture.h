#pragma once
#include <sys/types.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/capture/test_alsa_config.h"
#include "tests/support/image_shape.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

// What the tests of the built program capturing from the test ALSA device
// share: the tape, converted from its file as the reference; the device's
// configuration; a capture started without a terminal; tmux on a server of
// its own.

// The value of the environment variable name, or empty.
std::string env_or_empty(const char* name);
// How many lines of text begin with "Found".
size_t count_found(const std::string& text);
// Waits until path holds at least found "Found" lines; false when the time is up first.
bool wait_for_found(const std::string& path, size_t found, std::chrono::seconds limit);
// The closing report of a capture that read the whole test tape into image.
std::string whole_report(const std::string& image);

class CaptureProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Writes the capture tape at rate, in sine or square waves, with seeded hiss of
    // the given standard deviation and at a peak level of amplitude (of full
    // scale; none: the synthesiser's usual level), and converts it from the file
    // as the reference.
    void make_tape(int rate, bool square_waves = false, double noise = 0,
                   std::optional<double> amplitude = std::nullopt);
    // The ALSA configuration file for device, playing the tape.
    std::string config_for(TestDevice device);
    // A capture into live.uef with the given ALSA configuration and no
    // terminal, not waited for; more words after -o when given.
    pid_t start_capture(const std::string& config, const std::vector<std::string>& more = {});
    // The capture's image holds exactly the tape's blocks, in the reference's chunks.
    void expect_whole_image();

    const std::string cassora = CASSORA_BINARY;
    std::vector<std::string> options;  // for the reference conversion and the capture alike
    TempDir dir;
    TestTape tape;
    std::string reference_out;
    std::vector<UefChunk> reference_chunks;
};

// Runs tmux on a server of its own, so that no other tmux user is disturbed.
class Tmux {
public:
    explicit Tmux(std::string program);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // tmux's output for args (already quoted for the shell).
    std::string run(const std::string& args) const;

private:
    std::string program_;
    std::string socket_;
};
