// SoundcardSource waiting for a device that fills its buffers on a thread of
// its own, as a sound card does: every sample comes through in order, a
// device that stops delivering is noticed after the wait it is given (or at
// once when it says it failed), and a stop ends the capture within a buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/stop_signal.h"
#include "sources/soundcard_source.h"
#include "tests/capture/paced_device.h"
#include "tests/capture/random_bytes.h"
#include "tests/capture/scripted_device.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr size_t kBuffer = kCaptureBufferLength;
// Ten buffers' time at 44100 Hz (10 x 4096 / 44100 s), rounded up to the millisecond.
constexpr auto kWaitLimit = 929ms;

std::vector<int8_t> as_samples(const std::vector<uint8_t>& bytes)
{
    std::vector<int8_t> samples;
    for (uint8_t byte : bytes)
        samples.push_back(static_cast<int8_t>(byte - 128));
    return samples;
}

class SourceWaitingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_scripts();
        stop_signal_reset();
    }
    void TearDown() override { stop_signal_reset(); }

    // Everything read() gives until it gives nothing.
    static std::vector<int8_t> read_all(SoundcardSource& source)
    {
        std::vector<int8_t> seen;
        std::vector<int8_t> out(3 * kBuffer / 2);  // not a whole number of buffers
        for (size_t got; (got = source.read(out.data(), out.size())) > 0;)
            seen.insert(seen.end(), out.begin(), out.begin() + static_cast<long>(got));
        return seen;
    }
};

TEST_F(SourceWaitingTest, EverySampleComesThroughInOrder)
{
    PaceScript script;
    script.recording = random_bytes(12 * kBuffer + 100, 21);
    const std::vector<int8_t> recorded = as_samples(script.recording);
    // Sample by sample and a buffer at a time: both wait for each buffer as it is filled.
    for (bool by_sample : {true, false}) {
        SCOPED_TRACE(by_sample ? "next_sample" : "read");
        SoundcardSource source(nullptr, &paced_device(script), &scripted_keys());
        ASSERT_TRUE(source.open(nullptr)) << source.failure().message;
        std::vector<int8_t> seen;
        if (by_sample) {
            for (size_t i = 0; i < recorded.size(); ++i)
                seen.push_back(source.next_sample());
        } else {
            std::vector<int8_t> out(kBuffer);
            while (seen.size() < recorded.size()) {
                const size_t got = source.read(out.data(), out.size());
                ASSERT_GT(got, 0u) << "after " << seen.size() << " samples: " << source.capture_error();
                seen.insert(seen.end(), out.begin(), out.begin() + static_cast<long>(got));
            }
            seen.resize(recorded.size());
        }
        EXPECT_EQ(seen, recorded);
        EXPECT_EQ(source.capture_error(), nullptr);
        source.close();
    }
}

struct SilentCase {
    const char* what;
    const char* device_error;  // the device's reason, which it gives as soon as it fails
    const char* expected;
    bool waits_the_limit;  // true: only the wait's end tells
};

TEST_F(SourceWaitingTest, ADeviceThatStopsDeliveringIsNoticed)
{
    const SilentCase cases[] = {
        {"stalls", nullptr, "the sound card stopped delivering samples", true},
        {"fails", "sound card capture failed: paced fault", "sound card capture failed: paced fault", false},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.what);
        PaceScript script;
        script.recording = random_bytes(4 * kBuffer, 22);
        script.buffers_to_fill = 3;
        script.error = c.device_error;
        SoundcardSource source(nullptr, &paced_device(script), &scripted_keys());
        ASSERT_TRUE(source.open(nullptr));
        std::vector<int8_t> out(kBuffer);
        std::vector<int8_t> seen;
        for (int i = 0; i < 3; ++i) {
            const size_t got = source.read(out.data(), out.size());
            seen.insert(seen.end(), out.begin(), out.begin() + static_cast<long>(got));
        }
        const std::vector<int8_t> recorded = as_samples(script.recording);
        EXPECT_EQ(seen, std::vector<int8_t>(recorded.begin(), recorded.begin() + 3 * kBuffer));

        // The fourth buffer never comes.
        const auto start = Clock::now();
        EXPECT_EQ(source.read(out.data(), out.size()), 0u);
        const auto waited = Clock::now() - start;
        ASSERT_NE(source.capture_error(), nullptr);
        EXPECT_STREQ(source.capture_error(), c.expected);
        EXPECT_TRUE(source.at_end());
        if (c.waits_the_limit) {
            // Sooner, a device that is merely slow would be called dead.
            EXPECT_GE(waited, kWaitLimit);
        } else {
            // A failure it was told of ends the wait at once, not at the limit.
            EXPECT_LT(waited, kWaitLimit);
        }
        EXPECT_LT(waited, kWaitLimit + 10s) << "the wait outlasted its limit";
        source.close();
    }
}

struct StopCase {
    const char* what;
    int key;  // typed on the console; 0: a stop request (Ctrl+C, SIGTERM) instead
};

TEST_F(SourceWaitingTest, AStopEndsTheCaptureWithinABuffer)
{
    const StopCase cases[] = {
        {"Escape", kKeyEscape},
        {"q", 'q'},
        {"Ctrl+C", 0},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scripts();
        stop_signal_reset();
        PaceScript script;  // records for ever
        script.recording = random_bytes(2 * kBuffer, 23);
        SoundcardSource source(nullptr, &paced_device(script), &scripted_keys());
        ASSERT_TRUE(source.open(nullptr));
        std::vector<int8_t> out(kBuffer);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(source.read(out.data(), out.size()), kBuffer);
        if (c.key)
            key_script.keys.push_back(c.key);
        else
            request_stop();
        // The key is read with the next buffer, which still counts; nothing after it.
        EXPECT_LE(read_all(source).size(), kBuffer);
        EXPECT_TRUE(source.at_end());
        EXPECT_EQ(source.capture_error(), nullptr);
        source.close();
    }
}
}  // namespace
