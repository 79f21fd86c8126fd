// SoundcardSource over a scripted device and keyboard: which rate the scan
// picks, what the samples look like, when buffers change hands, the keys that
// stop a capture, a device that goes quiet, and how the device is let go.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/stop_signal.h"
#include "sources/soundcard_source.h"
#include "tests/capture/scripted_device.h"

#include "tests/capture/random_bytes.h"

namespace {
constexpr uint32_t k44 = kFormat44kMono8;
constexpr uint32_t k22 = kFormat22kMono8;
constexpr size_t kBuffer = kCaptureBufferLength;

int8_t as_sample(uint8_t byte)
{
    return static_cast<int8_t>(byte - 128);
}

class SoundcardSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_scripts();
        stop_signal_reset();
    }
    void TearDown() override
    {
        source.close();
        stop_signal_reset();
    }

    SoundcardSource source{nullptr, &scripted_device(), &scripted_keys()};
};

struct ScanCase {
    const char* what;
    int count;
    std::vector<uint32_t> formats;
    bool open_succeeds;
    const char* device_error;  // the backend's own reason, if any
    int32_t rate;              // 0: open must fail
    const char* message;       // the failure message when it fails
};

TEST_F(SoundcardSourceTest, ScanPicksTheRateOrSaysWhyNot)
{
    const ScanCase cases[] = {
        // A machine without sound input.
        {"no device", 0, {}, true, nullptr, 0, no_input_message()},
        // A build without sound input says so itself.
        {"no device, backend explains",
         0,
         {},
         true,
         "this build has no sound input support",
         0,
         "this build has no sound input support"},
        // Devices, but none records mono 8-bit at either rate.
        {"nothing suitable", 2, {0, 0}, true, nullptr, 0, "No suitable devices found (1)"},
        // The better rate wins whichever device offers it.
        {"22.05-only then 44.1-only", 2, {k22, k44}, true, nullptr, 44100, nullptr},
        {"44.1-only then 22.05-only", 2, {k44, k22}, true, nullptr, 44100, nullptr},
        // Only the lower rate anywhere.
        {"only 22.05 kHz devices", 2, {k22, k22}, true, nullptr, 22050, nullptr},
        {"an unsuitable one and a 22.05 one", 2, {0, k22}, true, nullptr, 22050, nullptr},
        // One device that does both.
        {"both rates", 1, {k44 | k22}, true, nullptr, 44100, nullptr},
        // The scan found a rate but the default device will not open at it.
        {"open refused", 1, {k44}, false, nullptr, 0, "No suitable wave devices found (2)"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scripts();
        device_script.count = c.count;
        device_script.formats = c.formats;
        device_script.open_succeeds = c.open_succeeds;
        device_script.error = c.device_error;

        const bool opened = source.open(nullptr);
        EXPECT_EQ(opened, c.rate != 0);
        if (c.rate) {
            EXPECT_EQ(source.get_sample_rate(), c.rate);
            EXPECT_EQ(device_script.opened_rate, c.rate);
        } else {
            EXPECT_EQ(source.failure().message, c.message);
            EXPECT_TRUE(device_script.added.empty());  // no buffer was handed over
        }
        source.close();
        EXPECT_TRUE(device_script.held.empty());
    }
}

struct NamedCase {
    const char* what;
    uint32_t formats;  // what the named input records as it is
    int32_t rate;
    bool converted;
};

TEST_F(SoundcardSourceTest, ANamedInputIsTakenWhateverItRecords)
{
    const NamedCase cases[] = {
        {"both rates", k44 | k22, 44100, false},
        {"22.05 kHz only", k22, 22050, false},
        // The system converts; the default device would be refused here.
        {"neither rate", 0, 44100, true},
    };
    for (const NamedCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scripts();
        // Another input, better than the one named, must not be taken instead.
        device_script.inputs = {{"other", "an input not named"}, {"hw:1,0", "the one named"}};
        device_script.formats = {k44 | k22, c.formats};
        SoundcardSource named("hw:1,0", &scripted_device(), &scripted_keys());
        ASSERT_TRUE(named.open(nullptr)) << named.failure().message;
        EXPECT_EQ(device_script.opened_name, "hw:1,0");
        EXPECT_EQ(device_script.opened_rate, c.rate);
        EXPECT_EQ(named.get_sample_rate(), c.rate);
        EXPECT_EQ(named.rate_converted(), c.converted);
        named.close();
    }
    // The default device keeps its own rule.
    reset_scripts();
    device_script.formats = {k22};
    ASSERT_TRUE(source.open(nullptr));
    EXPECT_EQ(device_script.opened_name, "");
    EXPECT_EQ(source.get_sample_rate(), 22050);
    EXPECT_FALSE(source.rate_converted());
}

TEST_F(SoundcardSourceTest, AnUnknownInputIsNamedInTheError)
{
    device_script.inputs = {{"default", ""}};
    device_script.error = "No such file or directory";
    SoundcardSource named("hw:9", &scripted_device(), &scripted_keys());
    EXPECT_FALSE(named.open(nullptr));
    EXPECT_EQ(named.failure().message, "cannot open the sound input hw:9 (No such file or directory)");
    EXPECT_TRUE(device_script.calls.empty()) << "nothing was opened";
}

TEST_F(SoundcardSourceTest, ReadHandsOverEveryBufferAsRecorded)
{
    // Each buffer as it came, a buffer a call at the most, and nothing once the device has gone quiet.
    device_script.recording = random_bytes(3 * kBuffer, 5);
    device_script.buffers_to_fill = 3;
    ASSERT_TRUE(source.open(nullptr));
    std::vector<int8_t> seen;
    int calls = 0;
    std::vector<int8_t> out(2 * kBuffer);
    for (size_t got; (got = source.read(out.data(), out.size())) > 0; ++calls) {
        EXPECT_LE(got, kBuffer) << "a call waited for a second buffer";
        seen.insert(seen.end(), out.begin(), out.begin() + static_cast<long>(got));
    }
    ASSERT_NE(source.capture_error(), nullptr);
    EXPECT_TRUE(source.at_end());
    EXPECT_EQ(calls, 3);
    std::vector<int8_t> recorded;
    for (uint8_t byte : device_script.recording)
        recorded.push_back(as_sample(byte));
    EXPECT_EQ(seen, recorded);
}

TEST_F(SoundcardSourceTest, SamplesAreSignedAroundTheCentre)
{
    // Unsigned bytes centred on 0x80 become signed samples centred on 0.
    const std::vector<std::pair<uint8_t, int8_t>> cases = {
        {0x80, 0}, {0x00, -128}, {0xFF, 127}, {0x7F, -1}, {0x81, 1},
    };
    for (const auto& [byte, sample] : cases)
        device_script.recording.push_back(byte);
    ASSERT_TRUE(source.open(nullptr));
    for (const auto& [byte, sample] : cases)
        EXPECT_EQ(source.next_sample(), sample) << "byte " << int{byte};
}

TEST_F(SoundcardSourceTest, TheLastSampleOfABufferTakesTheNextOneBeforeReturning)
{
    device_script.recording = random_bytes(3 * kBuffer, 1);
    ASSERT_TRUE(source.open(nullptr));
    // Both buffers queued, the first taken and queued again at once.
    ASSERT_EQ(device_script.added.size(), 3u);
    CaptureBuffer* first = device_script.added[0];
    CaptureBuffer* second = device_script.added[1];
    EXPECT_EQ(device_script.added[2], first);
    EXPECT_NE(first, second);

    for (size_t i = 0; i + 1 < kBuffer; ++i)
        ASSERT_EQ(source.next_sample(), as_sample(device_script.recording[i])) << i;
    EXPECT_EQ(device_script.added.size(), 3u) << "the second buffer was taken early";

    // The buffer's last sample, and within the same call the hand-over of the second buffer.
    EXPECT_EQ(source.next_sample(), as_sample(device_script.recording[kBuffer - 1]));
    ASSERT_EQ(device_script.added.size(), 4u);
    EXPECT_EQ(device_script.added[3], second);
    EXPECT_EQ(source.read_position(), 0u);
    EXPECT_EQ(source.buffer()[0], device_script.recording[kBuffer]);
}

TEST_F(SoundcardSourceTest, SamplesKeepRecordingOrderWhileBuffersAreRefilled)
{
    // The scripted device refills each buffer the moment it is handed back, so
    // a source reading the device's buffer rather than its copy, or taking the
    // buffers out of turn, reads the wrong part of the recording.
    device_script.recording = random_bytes(5 * kBuffer + 100, 2);
    ASSERT_TRUE(source.open(nullptr));
    for (size_t i = 0; i < device_script.recording.size(); ++i)
        ASSERT_EQ(source.next_sample(), as_sample(device_script.recording[i])) << "sample " << i;
    // After the recording the device records silence.
    EXPECT_EQ(source.next_sample(), 0);
}

struct KeyCase {
    const char* what;
    std::vector<int> keys;
    std::vector<bool> at_end;  // what successive at_end calls answer
};

TEST_F(SoundcardSourceTest, StopKeysEndTheCaptureOthersAreConsumed)
{
    const KeyCase cases[] = {
        {"Escape", {27}, {true, true, true}},
        {"Q", {'Q'}, {true, true, true}},
        {"q", {'q'}, {true, true, true}},
        // Another key is read and ignored.
        {"x", {'x'}, {false, false}},
        // What the keyboard reports for a swallowed arrow-key sequence.
        {"arrow key", {0}, {false, false}},
        // One key per call: the stop comes with the call that reads it.
        {"x then q", {'x', 'q'}, {false, true, true}},
        // Once stopped, later keys change nothing.
        {"q then x", {'q', 'x'}, {true, true, true}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scripts();
        ASSERT_TRUE(source.open(nullptr));
        // Typed before the first look, which comes with the first call.
        key_script.keys.assign(c.keys.begin(), c.keys.end());
        std::vector<bool> seen;
        for (size_t i = 0; i < c.at_end.size(); ++i)
            seen.push_back(source.at_end());
        EXPECT_EQ(seen, c.at_end);
        EXPECT_TRUE(key_script.keys.empty()) << "every key is read, one per call";
        source.close();
        // A new capture starts unstopped.
        ASSERT_TRUE(source.open(nullptr));
        EXPECT_FALSE(source.at_end());
        source.close();
    }
}

TEST_F(SoundcardSourceTest, TheKeyboardIsLookedAtOnceInSoManyCalls)
{
    ASSERT_TRUE(source.open(nullptr));
    EXPECT_FALSE(source.at_end());  // the first look: nothing typed yet
    key_script.keys = {'q'};
    for (int call = 1; call < kKeyLookEvery; ++call)
        ASSERT_FALSE(source.at_end()) << "call " << call;
    EXPECT_EQ(key_script.keys.size(), 1u) << "looked before its time";
    EXPECT_TRUE(source.at_end()) << "a key waited more than " << kKeyLookEvery << " calls";
    EXPECT_TRUE(key_script.keys.empty());
}

TEST_F(SoundcardSourceTest, WithoutAConsoleOnlyAStopRequestEnds)
{
    key_script.console = false;
    key_script.keys = {27};
    ASSERT_TRUE(source.open(nullptr));
    EXPECT_FALSE(source.at_end());
    request_stop();
    EXPECT_TRUE(source.at_end());
    EXPECT_EQ(source.capture_error(), nullptr);
}

struct SilentCase {
    const char* what;
    const char* device_error;
    const char* expected;
};

TEST_F(SoundcardSourceTest, ADeviceThatStopsDeliveringEndsTheCapture)
{
    const SilentCase cases[] = {
        {"no reason given", nullptr, "the sound card stopped delivering samples"},
        {"the backend knows why", "sound card capture failed: scripted fault",
         "sound card capture failed: scripted fault"},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scripts();
        device_script.recording = random_bytes(4 * kBuffer, 3);
        device_script.buffers_to_fill = 3;
        device_script.error = c.device_error;
        ASSERT_TRUE(source.open(nullptr));
        for (size_t i = 0; i < 3 * kBuffer; ++i) {
            ASSERT_EQ(source.next_sample(), as_sample(device_script.recording[i])) << i;
            if (i + 1 < 3 * kBuffer) {
                ASSERT_EQ(source.capture_error(), nullptr) << i;
            }
        }
        // The last sample waited for a fourth buffer in vain, for ten buffers'
        // time (10 x 4096 / 44100 s, rounded up to the millisecond).
        ASSERT_NE(source.capture_error(), nullptr);
        EXPECT_STREQ(source.capture_error(), c.expected);
        EXPECT_EQ(device_script.wait_ms, 929);
        EXPECT_TRUE(source.at_end());
        const size_t added = device_script.added.size();
        for (int i = 0; i < 2 * static_cast<int>(kBuffer); ++i)
            ASSERT_EQ(source.next_sample(), 0) << "after the failure: silence";
        EXPECT_EQ(device_script.added.size(), added) << "no buffer goes back to a dead device";
        EXPECT_TRUE(source.at_end());
        source.close();
    }
}

TEST_F(SoundcardSourceTest, NoFirstBufferMeansNoCapture)
{
    device_script.buffers_to_fill = 0;
    EXPECT_FALSE(source.open(nullptr));
    EXPECT_EQ(source.failure().message, "the sound card stopped delivering samples");
    EXPECT_EQ(source.capture_error(), nullptr);
    // The device was let go of before the buffers were freed.
    const std::vector<std::string> tail(device_script.calls.end() - 3, device_script.calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"stop", "reset", "close"}));
    EXPECT_TRUE(device_script.held.empty());
}

TEST_F(SoundcardSourceTest, CloseTakesEveryBufferBackBeforeFreeingIt)
{
    // Two buffers filled; the one queued again after the first hand-over stays with the device.
    device_script.recording = random_bytes(2 * kBuffer, 4);
    device_script.buffers_to_fill = 2;
    ASSERT_TRUE(source.open(nullptr));
    for (size_t i = 0; i < 100; ++i)
        source.next_sample();
    ASSERT_FALSE(device_script.held.empty());

    source.close();
    EXPECT_EQ(device_script.calls, (std::vector<std::string>{"open", "start", "stop", "reset", "close"}));
    EXPECT_TRUE(device_script.held.empty());
    for (CaptureBuffer* b : device_script.added)
        EXPECT_EQ(b->flags.load(), kBufferDone);
    EXPECT_EQ(source.buffer(), nullptr);
    // A second close finds nothing more to release.
    source.close();
    EXPECT_EQ(device_script.calls.size(), 5u);
}
}  // namespace
