// The ALSA backend over the test device: which devices count and what they
// offer, the buffers it fills (in real time too, from a device that wakes its
// reader too soon), the waits for them, a device that stalls or disappears,
// and SoundcardSource on top of it. Each test gives ALSA a configuration of its own.
#include <alsa/asoundlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/capture_device.h"
#include "platform/console_keys.h"
#include "platform/stop_signal.h"
#include "sources/soundcard_source.h"
#include "tests/capture/random_bytes.h"
#include "tests/capture/test_alsa_config.h"
#include "tests/support/files.h"
#include "tests/support/polling.h"
#include "tests/support/temp_dir.h"

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr uint32_t k44 = kFormat44kMono8;
constexpr uint32_t k22 = kFormat22kMono8;
constexpr uint32_t kLength = 4096;

// A capture buffer with its own storage.
struct Buffer {
    Buffer() : header{data.data(), kLength, {0}} {}
    bool done() const { return header.flags.load(std::memory_order_acquire) & kBufferDone; }
    std::vector<uint8_t> data = std::vector<uint8_t>(kLength);
    CaptureBuffer header;
};

// Waits for the buffer to be done, for at most limit.
bool wait_done(const Buffer& b, std::chrono::milliseconds limit = 5s)
{
    return wait_until([&] { return b.done(); }, limit, 1ms);
}

class AlsaBackendTest : public ::testing::Test {
protected:
    // Buffers the device may still hold when a test ends: TearDown's close
    // hands them back, so they must outlive it.
    Buffer a;
    Buffer b;
    Buffer c;

    void SetUp() override { ASSERT_FALSE(test_plugin_path().empty()) << "CASSORA_ALSA_TEST_PLUGIN is not set"; }
    void TearDown() override
    {
        device.close();
        unsetenv("ALSA_CONFIG_PATH");
        snd_config_update_free_global();
    }

    // ALSA reads text as its whole configuration from now on.
    void use_config(const std::string& text)
    {
        const std::string path = dir.path("alsa.conf");
        ASSERT_TRUE(write_file(path, text));
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
        snd_config_update_free_global();
    }

    // The test device playing samples, with the rest as given.
    void use_device(const std::vector<uint8_t>& samples, TestDevice d)
    {
        d.file = dir.path("tape.raw");
        ASSERT_TRUE(write_file(d.file, samples));
        use_config(test_device_config(d));
    }

    // A device that plays a buffer and a half as fast as it is read, then
    // fails as after_end says: a and b queued, a full.
    void play_one_and_a_half_buffers(TestDevice::AfterEnd after_end)
    {
        TestDevice d;
        d.realtime = false;
        d.after_end = after_end;
        use_device(random_bytes(kLength * 3 / 2, 6), d);
        ASSERT_TRUE(device.open(nullptr, 44100));
        device.start();
        device.add_buffer(&a.header);
        device.add_buffer(&b.header);
        ASSERT_TRUE(wait_done(a));
    }

    // Queues a and b, then takes count buffers in turn, queueing each again
    // once taken: what they held, in order. through_wait: waited for with the
    // device's own wait, else by looking at the flags.
    std::vector<uint8_t> record_buffers(int count, bool through_wait)
    {
        device.add_buffer(&a.header);
        device.add_buffer(&b.header);
        std::vector<uint8_t> recorded;
        Buffer* turn = &a;
        for (int i = 0; i < count; ++i) {
            const bool waited = through_wait ? device.wait_buffer(&turn->header, 5000) : wait_done(*turn);
            if (!waited || !turn->done()) {
                ADD_FAILURE() << "buffer " << i << " never came";
                break;
            }
            recorded.insert(recorded.end(), turn->data.begin(), turn->data.end());
            device.add_buffer(&turn->header);
            turn = turn == &a ? &b : &a;
        }
        return recorded;
    }

    TempDir dir;
    const CaptureDevice& device = capture_platform();
};

struct ScanCase {
    const char* what;
    int kind;  // 0: empty configuration, 1: null device, 2: test device
    const char* rates;
    bool behind_plug;
    int count;
    uint32_t formats;
};

TEST_F(AlsaBackendTest, CountsOnlyARealDeviceAndFindsItsExactRates)
{
    const ScanCase cases[] = {
        // No default device at all: a machine without a sound card.
        {"no configuration", 0, "", false, 0, 0},
        // ALSA's null device opens anywhere, but records nothing.
        {"null device", 1, "", false, 0, 0},
        {"both rates", 2, "44100 22050", false, 1, k44 | k22},
        {"22.05 kHz only", 2, "22050", false, 1, k22},
        {"44.1 kHz only", 2, "44100", false, 1, k44},
        // A device is there, but it is no use: "No suitable devices found (1)".
        {"48 kHz only", 2, "48000", false, 1, 0},
        {"no rate at all", 2, "", false, 1, 0},
        // The plug converter could resample 48 kHz; the capture wants the device's own rates.
        {"48 kHz behind plug", 2, "48000", true, 1, 0},
        {"22.05 and 48 kHz behind plug", 2, "22050 48000", true, 1, k22},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.kind == 0) {
            use_config("");
        } else if (c.kind == 1) {
            use_config(null_device_config());
        } else {
            TestDevice d;
            d.rates = c.rates;
            d.behind_plug = c.behind_plug;
            use_device({0x80}, d);
        }
        EXPECT_EQ(device.device_count(), c.count);
        EXPECT_EQ(device.device_formats(0), c.formats);
        EXPECT_EQ(device.last_error(), nullptr) << "probing is no capture failure";
    }
}

TEST_F(AlsaBackendTest, OpensOnlyAtARateTheDeviceOffers)
{
    TestDevice d;
    d.rates = "22050";
    use_device({0x80}, d);
    EXPECT_FALSE(device.open(nullptr, 44100));
    // A failed open leaves nothing that the rest could trip over.
    device.start();
    device.stop();
    device.reset();
    device.close();
    EXPECT_TRUE(device.open(nullptr, 22050));
}

TEST_F(AlsaBackendTest, FillsQueuedBuffersInQueueOrderThenRecordsSilence)
{
    const std::vector<uint8_t> samples = random_bytes(kLength * 5 / 2, 5);
    TestDevice d;
    d.realtime = false;
    use_device(samples, d);
    ASSERT_TRUE(device.open(nullptr, 44100));
    device.start();
    const std::vector<uint8_t> recorded = record_buffers(5, false);
    std::vector<uint8_t> expected = samples;
    expected.resize(5 * kLength, 0x80);
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(device.last_error(), nullptr);
}

struct RealTimeCase {
    const char* what;
    int max_period;  // frames; 0: the device's own limit
    bool eager;
};

TEST_F(AlsaBackendTest, InRealTimeEverySampleComesInOrderAndTheWaitEndsWithTheBuffer)
{
    // The thread waits for whole buffers however its device wakes it: a
    // wrong count of what is there, a read past the buffer or a wait that
    // ends without the buffer shows here.
    const RealTimeCase cases[] = {
        {"periods as long as a buffer", 0, false},
        // Wakes the thread every 256 frames, and for any frame at all.
        {"short periods, eager", 256, true},
    };
    for (const RealTimeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> samples = random_bytes(kLength * 5 / 2, 11);
        TestDevice d;
        d.max_period = c.max_period;
        d.eager = c.eager;
        use_device(samples, d);
        ASSERT_TRUE(device.open(nullptr, 44100));
        device.start();
        const std::vector<uint8_t> recorded = record_buffers(4, true);
        std::vector<uint8_t> expected = samples;
        expected.resize(4 * kLength, 0x80);
        EXPECT_EQ(recorded, expected);
        EXPECT_EQ(device.last_error(), nullptr);
        device.close();
    }
}

TEST_F(AlsaBackendTest, StartsAgainAfterAStop)
{
    TestDevice d;
    d.realtime = false;
    use_device(random_bytes(3 * kLength, 9), d);
    ASSERT_TRUE(device.open(nullptr, 44100));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        device.start();
        Buffer buffer;
        device.add_buffer(&buffer.header);
        EXPECT_TRUE(wait_done(buffer));
        device.stop();
        device.reset();
    }
    EXPECT_EQ(device.last_error(), nullptr);
}

TEST_F(AlsaBackendTest, AStalledDeviceIsNoFailureAndResetHandsItsBuffersBack)
{
    ASSERT_NO_FATAL_FAILURE(play_one_and_a_half_buffers(TestDevice::AfterEnd::Stall));
    // Half of the second buffer exists; the rest never comes. The wait gives
    // up only at its limit: a stall is no failure that could end it sooner.
    const auto start = Clock::now();
    EXPECT_FALSE(device.wait_buffer(&b.header, 300));
    EXPECT_GE(Clock::now() - start, 300ms);
    device.add_buffer(&c.header);
    EXPECT_EQ(c.header.flags.load(), kBufferQueued);
    EXPECT_EQ(device.last_error(), nullptr);

    // stop() must get the thread out of its wait for samples that never come.
    device.stop();
    device.reset();
    EXPECT_EQ(b.header.flags.load(), kBufferDone);
    EXPECT_EQ(c.header.flags.load(), kBufferDone);
    device.reset();  // again: nothing left to hand back
    device.close();
    device.close();
}

TEST_F(AlsaBackendTest, ADeviceThatDisappearsSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(play_one_and_a_half_buffers(TestDevice::AfterEnd::Disconnect));
    // The wait ends when the device fails, long before its limit.
    const auto start = Clock::now();
    EXPECT_FALSE(device.wait_buffer(&b.header, 60000));
    EXPECT_LT(Clock::now() - start, 30s);
    ASSERT_NE(device.last_error(), nullptr);
    EXPECT_STREQ(device.last_error(), "sound card capture failed: No such device");
    EXPECT_FALSE(b.done());
    device.close();
    EXPECT_EQ(b.header.flags.load(), kBufferDone);
    // The next scan starts without the old failure.
    device.device_count();
    EXPECT_EQ(device.last_error(), nullptr);
}

TEST_F(AlsaBackendTest, TheSourceCapturesAt22050WhenThatIsAllThereIs)
{
    const std::vector<uint8_t> samples = random_bytes(3 * kLength, 8);
    TestDevice d;
    d.rates = "22050";
    d.realtime = false;
    use_device(samples, d);
    stop_signal_reset();
    static const ConsoleKeys no_keys{[] { return false; }, [] { return false; }, [] { return -1; }};
    SoundcardSource source(nullptr, nullptr, &no_keys);
    ASSERT_TRUE(source.open(nullptr)) << source.failure().message;
    EXPECT_EQ(source.get_sample_rate(), 22050);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(source.next_sample(), static_cast<int8_t>(samples[i] - 128)) << i;
    EXPECT_EQ(source.next_sample(), 0);
    EXPECT_EQ(source.capture_error(), nullptr);
    source.close();
}
}  // namespace
