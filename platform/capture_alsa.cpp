// Live capture through ALSA: the "default" capture PCM, where ALSA and
// sound server users already choose their input, or a PCM named with -d,
// reached through ALSA's plug converter so that any card will do.
//
// A capture thread fills the queued buffers in queue order. A second thread
// is sound here because the two share only three things, each with a clear
// owner at every moment:
//  - the queue, guarded by the mutex;
//  - a buffer's bytes, written by the thread only while the buffer is at the
//    front of the queue and read by the caller only after the thread stored
//    kBufferDone under the mutex (the caller waits on the condition variable);
//  - the PCM, used by the thread while it runs and by the caller otherwise
//    (snd_pcm_start before the thread starts, drop and close after the join).
// The thread never blocks inside ALSA: the PCM is non-blocking and the thread
// sleeps in poll() on an eventfd that stop() signals (and, near the end of a
// wait, the PCM's descriptors), so a device that stops delivering cannot hold it.
//
// A capture is cheap when it wakes seldom: the thread reads a whole buffer at
// a time, once the PCM holds it. It first sleeps for as long as the missing
// frames take at the rate, and only then trusts the PCM to wake it: some
// devices and plugins signal readiness every period or sooner, whatever
// avail_min says, and reading what little they hold makes thousands of tiny
// reads a second.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/capture_device.h"

namespace {
constexpr const char* kDeviceName = "default";
// The PCM a named input is opened as: ALSA's converter in front of it.
constexpr const char* kConvertedName = "cassora_converted_input";
// As long as a buffer of the soundcard source (about 93 ms at 44.1 kHz): the
// device wakes the thread about once a buffer, and a buffer is one read.
constexpr snd_pcm_uframes_t kPeriodFrames = 4096;
// ALSA's ring holds this much, so a reader that falls behind for a moment loses nothing.
constexpr unsigned kRingSeconds = 2;
// A device this much later than its rate with the frames of a buffer is
// stalling or ending (a vanished card shows only once its last frames are
// read): the thread reads what there is rather than wait on for a whole buffer.
constexpr std::chrono::milliseconds kLateBy{200};

struct AlsaCapture {
    snd_pcm_t* pcm = nullptr;
    int wake_fd = -1;  // eventfd: stop() wakes the thread out of poll()
    std::thread thread;
    std::mutex mutex;
    std::condition_variable queued;     // a buffer was queued, or a stop came
    std::condition_variable filled;     // a buffer is done, or the thread ended
    std::deque<CaptureBuffer*> queue;   // guarded by mutex
    std::atomic<bool> stopping{false};  // changed under mutex so that a waiting thread sees it
    bool delivering = false;            // guarded by mutex: the thread runs and may fill buffers
    unsigned rate = 0;                  // frames a second, as configured
    std::vector<pollfd> poll_fds;       // the thread's
    char error_text[160] = {};
    std::atomic<const char*> error{nullptr};
    std::string open_name;  // the PCM open, as the user named it
};

// Never destroyed: a std::thread still joinable at exit would end the program.
AlsaCapture& state()
{
    static AlsaCapture& capture = *new AlsaCapture;
    return capture;
}

void ignore_alsa_message(const char*, int, const char*, int, const char*, ...) {}

// While probing, the source reports its own "no device" messages; ALSA's
// messages about a missing card would only repeat them less clearly.
struct QuietAlsa {
    QuietAlsa() { snd_lib_error_set_handler(ignore_alsa_message); }
    ~QuietAlsa() { snd_lib_error_set_handler(nullptr); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;
};

// The default capture PCM, non-blocking (a busy device fails at once rather than waiting); null if it cannot be opened.
snd_pcm_t* open_default()
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kDeviceName, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    return pcm;
}

// The capture PCM name behind ALSA's plug converter, non-blocking; null with
// the error in err when it cannot be opened. The plug is defined in a copy of
// ALSA's configuration, where name means what it means to every program.
snd_pcm_t* open_converted(const char* name, int& err)
{
    if (std::strcmp(name, kConvertedName) == 0) {  // the plug would be its own slave
        err = -ENOENT;
        return nullptr;
    }
    std::string text = std::string("pcm.") + kConvertedName + " { type plug slave.pcm \"";
    for (const char* c = name; *c; ++c) {
        if (*c == '"' || *c == '\\')
            text += '\\';
        text += *c;
    }
    text += "\" }\n";
    snd_config_t* global = nullptr;
    if ((err = snd_config_update_ref(&global)) < 0)
        return nullptr;
    snd_config_t* config = nullptr;
    err = snd_config_copy(&config, global);
    snd_config_unref(global);
    if (err < 0)
        return nullptr;
    snd_input_t* input = nullptr;
    if ((err = snd_input_buffer_open(&input, text.c_str(), static_cast<ssize_t>(text.size()))) >= 0) {
        err = snd_config_load(config, input);
        snd_input_close(input);
    }
    snd_pcm_t* pcm = nullptr;
    if (err >= 0)
        err = snd_pcm_open_lconf(&pcm, kConvertedName, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK, config);
    snd_config_delete(config);
    return err < 0 ? nullptr : pcm;
}

// Narrows hw to interleaved reads of mono unsigned 8-bit, at the device's own
// rates unless resampling is allowed; negative on failure.
int restrict_to_mono8(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, bool resample = false)
{
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err < 0)
        return err;
    // A resampled rate would pass for one the device lacks; the rate choice wants the real ones.
    if ((err = snd_pcm_hw_params_set_rate_resample(pcm, hw, resample ? 1 : 0)) < 0)
        return err;
    if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
        return err;
    if ((err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_U8)) < 0)
        return err;
    return snd_pcm_hw_params_set_channels(pcm, hw, 1);
}

void record_failure(long err, const char* what = "sound card capture failed: ")
{
    AlsaCapture& c = state();
    std::snprintf(c.error_text, sizeof c.error_text, "%s%s", what, snd_strerror(static_cast<int>(err)));
    c.error.store(c.error_text, std::memory_order_release);
}

int device_count()
{
    // A new scan: an earlier capture's failure is no reason now.
    state().error.store(nullptr, std::memory_order_release);
    QuietAlsa quiet;
    snd_pcm_t* pcm = open_default();
    if (!pcm)
        return 0;
    // ALSA's null device opens anywhere and records nothing: it is no sound card.
    const bool real = snd_pcm_type(pcm) != SND_PCM_TYPE_NULL;
    snd_pcm_close(pcm);
    return real ? 1 : 0;
}

// The kFormat* bits of the rates pcm records as they are.
uint32_t native_formats(snd_pcm_t* pcm)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    uint32_t formats = 0;
    // The null device would take any format; it still records nothing.
    if (snd_pcm_type(pcm) != SND_PCM_TYPE_NULL && restrict_to_mono8(pcm, hw) >= 0) {
        if (snd_pcm_hw_params_test_rate(pcm, hw, 44100, 0) == 0)
            formats |= kFormat44kMono8;
        if (snd_pcm_hw_params_test_rate(pcm, hw, 22050, 0) == 0)
            formats |= kFormat22kMono8;
    }
    return formats;
}

uint32_t device_formats(int id)
{
    if (id != 0)
        return 0;
    QuietAlsa quiet;
    snd_pcm_t* pcm = open_default();
    if (!pcm)
        return 0;
    const uint32_t formats = native_formats(pcm);
    snd_pcm_close(pcm);
    return formats;
}

// What arecord -L shows: every PCM the configuration describes, but those for playback only.
std::vector<CaptureInput> list()
{
    std::vector<CaptureInput> inputs;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0)
        return inputs;
    for (void** hint = hints; *hint; ++hint) {
        char* name = snd_device_name_get_hint(*hint, "NAME");
        char* description = snd_device_name_get_hint(*hint, "DESC");
        char* direction = snd_device_name_get_hint(*hint, "IOID");
        if (name && (!direction || std::strcmp(direction, "Input") == 0))
            inputs.push_back({name, description ? description : ""});
        std::free(name);
        std::free(description);
        std::free(direction);
    }
    snd_device_name_free_hint(hints);
    return inputs;
}

bool probe(const char* name, uint32_t* formats)
{
    state().error.store(nullptr, std::memory_order_release);
    QuietAlsa quiet;
    int err = 0;
    snd_pcm_t* pcm = open_converted(name, err);
    if (!pcm) {
        record_failure(err, "");
        return false;
    }
    *formats = native_formats(pcm);
    snd_pcm_close(pcm);
    return true;
}

// Sets mono 8-bit at rate (resampled by ALSA when allowed), ~1024-frame
// periods and a ring of ~2 s, then prepares; negative on failure.
int configure(snd_pcm_t* pcm, unsigned rate, bool resample)
{
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = restrict_to_mono8(pcm, hw, resample);
    if (err < 0)
        return err;
    if ((err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0)) < 0)
        return err;
    snd_pcm_uframes_t ring = static_cast<snd_pcm_uframes_t>(rate) * kRingSeconds;
    if ((err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &ring)) < 0)
        return err;
    snd_pcm_uframes_t period = kPeriodFrames;
    int dir = 0;
    if ((err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, &dir)) < 0)
        return err;
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0)
        return err;
    if ((err = snd_pcm_hw_params_get_period_size(hw, &period, &dir)) < 0)
        return err;

    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if ((err = snd_pcm_sw_params_current(pcm, sw)) < 0)
        return err;
    // Wake for whole periods; any read (or start()) starts the stream.
    if ((err = snd_pcm_sw_params_set_avail_min(pcm, sw, period)) < 0)
        return err;
    if ((err = snd_pcm_sw_params_set_start_threshold(pcm, sw, 1)) < 0)
        return err;
    if ((err = snd_pcm_sw_params(pcm, sw)) < 0)
        return err;
    return snd_pcm_prepare(pcm);
}

void close_device();

// What a state the PCM cannot read in means, as a negative error; 0 for a readable one.
int state_error(snd_pcm_t* pcm)
{
    switch (snd_pcm_state(pcm)) {
    case SND_PCM_STATE_XRUN:
        return -EPIPE;
    case SND_PCM_STATE_SUSPENDED:
        return -ESTRPIPE;
    case SND_PCM_STATE_DISCONNECTED:
        return -ENODEV;
    case SND_PCM_STATE_PREPARED:
    case SND_PCM_STATE_RUNNING:
    case SND_PCM_STATE_PAUSED:
        return 0;
    default:
        return -EBADFD;
    }
}

// Sleeps in poll() on the eventfd, and on the PCM's descriptors too when
// with_pcm, for at most timeout: 1 when the PCM signalled readiness, else 0;
// a negative error when poll() fails.
int sleep_for(AlsaCapture& c, std::chrono::milliseconds timeout, bool with_pcm)
{
    int count = with_pcm ? snd_pcm_poll_descriptors_count(c.pcm) : 0;
    c.poll_fds.resize(static_cast<size_t>(std::max(count, 0)) + 1);
    if (count > 0)
        count = snd_pcm_poll_descriptors(c.pcm, c.poll_fds.data() + 1, static_cast<unsigned>(count));
    count = std::max(count, 0);
    c.poll_fds[0] = pollfd{c.wake_fd, POLLIN, 0};
    const int ready = poll(c.poll_fds.data(), static_cast<nfds_t>(count) + 1, static_cast<int>(timeout.count()));
    if (ready < 0)
        return errno == EINTR ? 0 : -errno;
    if (ready == 0 || c.poll_fds[0].revents || count == 0)
        return 0;
    // Lets the PCM digest the wake-up (plugins clear their timers here); an
    // error shows in its state, which the caller looks at next.
    unsigned short revents = 0;
    snd_pcm_poll_descriptors_revents(c.pcm, c.poll_fds.data() + 1, static_cast<unsigned>(count), &revents);
    return 1;
}

// Waits until the PCM holds want frames and answers want; or until the device
// is late with them (kLateBy past their time at the rate), answering what it
// holds, maybe 0; or until a stop, answering 0. A state that reading cannot
// get past: its negative error.
snd_pcm_sframes_t wait_for_frames(AlsaCapture& c, snd_pcm_uframes_t want)
{
    using namespace std::chrono;
    const auto time_of = [&c](snd_pcm_uframes_t frames) { return milliseconds((frames * 1000 + c.rate - 1) / c.rate); };
    const auto late = steady_clock::now() + time_of(want) + kLateBy;
    // First sleep as long as the missing frames take; then let the PCM wake
    // the thread for the last of them, unless it wakes it too soon.
    bool timed = true;
    for (;;) {
        if (c.stopping.load(std::memory_order_acquire))
            return 0;
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(c.pcm);
        if (avail < 0)
            return avail;
        if (const int err = state_error(c.pcm))
            return err;
        const auto frames = static_cast<snd_pcm_uframes_t>(avail);
        if (frames >= want)
            return static_cast<snd_pcm_sframes_t>(want);
        const auto now = steady_clock::now();
        if (now >= late)
            return avail;
        const auto left = duration_cast<milliseconds>(late - now) + milliseconds(1);
        const int woken =
            timed ? sleep_for(c, std::min(time_of(want - frames), left), false) : sleep_for(c, left, true);
        if (woken < 0)
            return woken;
        // After the timed sleep the PCM wakes the thread; woken by it before
        // the frames were there, the thread sleeps for the rest of them again.
        timed = !timed && woken == 1;
    }
}

// Fills length bytes at data from the PCM; false when a stop came or the device failed (recorded).
bool fill(AlsaCapture& c, uint8_t* data, uint32_t length)
{
    uint32_t filled = 0;
    while (filled < length) {
        snd_pcm_sframes_t got = wait_for_frames(c, length - filled);
        if (c.stopping.load(std::memory_order_acquire))
            return false;
        if (got > 0)
            got = snd_pcm_readi(c.pcm, data + filled, static_cast<snd_pcm_uframes_t>(got));
        if (got > 0) {
            filled += static_cast<uint32_t>(got);
            continue;
        }
        if (got == 0 || got == -EAGAIN)
            continue;
        if (got == -EPIPE || got == -ESTRPIPE || got == -EINTR) {
            // An overrun (the reader fell a whole ring behind) or a suspend:
            // those samples are gone, but the capture goes on from now.
            int err = snd_pcm_recover(c.pcm, static_cast<int>(got), 1);
            if (err >= 0 && snd_pcm_state(c.pcm) == SND_PCM_STATE_PREPARED)
                err = snd_pcm_start(c.pcm);
            if (err >= 0)
                continue;
            got = err;
        }
        record_failure(got);
        return false;
    }
    return true;
}

void capture_loop()
{
    AlsaCapture& c = state();
    for (;;) {
        CaptureBuffer* buffer = nullptr;
        {
            std::unique_lock lock(c.mutex);
            // Nothing queued: ALSA's ring keeps the samples until a buffer comes.
            c.queued.wait(lock, [&c] { return c.stopping.load(std::memory_order_relaxed) || !c.queue.empty(); });
            if (c.stopping.load(std::memory_order_relaxed))
                break;
            buffer = c.queue.front();
        }
        if (!fill(c, buffer->data, buffer->length))
            break;
        {
            std::lock_guard lock(c.mutex);
            c.queue.pop_front();
            buffer->flags.store(kBufferDone, std::memory_order_release);
        }
        c.filled.notify_all();
    }
    {
        std::lock_guard lock(c.mutex);
        c.delivering = false;
    }
    c.filled.notify_all();
}

bool open_device(const char* name, int32_t rate)
{
    close_device();
    AlsaCapture& c = state();
    c.error.store(nullptr, std::memory_order_release);
    if (rate <= 0)
        return false;
    int err = 0;
    snd_pcm_t* pcm = name ? open_converted(name, err) : open_default();
    if (!pcm)
        return false;
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0 || configure(pcm, static_cast<unsigned>(rate), name != nullptr) < 0) {
        if (wake_fd >= 0)
            ::close(wake_fd);
        snd_pcm_close(pcm);
        return false;
    }
    c.pcm = pcm;
    c.wake_fd = wake_fd;
    c.rate = static_cast<unsigned>(rate);
    c.open_name = name ? name : kDeviceName;
    return true;
}

std::string open_name()
{
    return state().open_name;
}

void start()
{
    AlsaCapture& c = state();
    if (!c.pcm || c.thread.joinable())
        return;
    {
        std::lock_guard lock(c.mutex);
        c.stopping.store(false, std::memory_order_release);
    }
    eventfd_t stale = 0;
    eventfd_read(c.wake_fd, &stale);  // an earlier stop's wake-up
    // After a stop the PCM must be made ready again before it can start.
    int err = snd_pcm_state(c.pcm) == SND_PCM_STATE_SETUP ? snd_pcm_prepare(c.pcm) : 0;
    if (err >= 0)
        err = snd_pcm_start(c.pcm);
    if (err < 0) {
        // No thread: the source's wait ends the capture at once with this reason.
        record_failure(err);
        return;
    }
    // Signals (Ctrl+C) go to the program's own thread; the capture thread, which inherits this mask, takes none.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    {
        std::lock_guard lock(c.mutex);
        c.delivering = true;
    }
    try {
        c.thread = std::thread(capture_loop);
    } catch (const std::system_error& e) {
        record_failure(-e.code().value());
        std::lock_guard lock(c.mutex);
        c.delivering = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void add_buffer(CaptureBuffer* buffer)
{
    AlsaCapture& c = state();
    {
        std::lock_guard lock(c.mutex);
        buffer->flags.store(kBufferQueued, std::memory_order_relaxed);
        c.queue.push_back(buffer);
    }
    c.queued.notify_one();
}

bool wait_buffer(CaptureBuffer* buffer, int timeout_ms)
{
    AlsaCapture& c = state();
    std::unique_lock lock(c.mutex);
    c.filled.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&c, buffer] {
        return (buffer->flags.load(std::memory_order_acquire) & kBufferDone) || !c.delivering;
    });
    return buffer->flags.load(std::memory_order_acquire) & kBufferDone;
}

void stop()
{
    AlsaCapture& c = state();
    {
        std::lock_guard lock(c.mutex);
        c.stopping.store(true, std::memory_order_release);
    }
    c.queued.notify_one();
    if (c.wake_fd >= 0)
        eventfd_write(c.wake_fd, 1);
    if (c.thread.joinable())
        c.thread.join();
    // Dropping twice would only be refused; the ring's unread samples go either way.
    if (c.pcm && snd_pcm_state(c.pcm) != SND_PCM_STATE_SETUP)
        snd_pcm_drop(c.pcm);
}

void reset()
{
    // The thread may be filling the front buffer: it must be gone first.
    stop();
    AlsaCapture& c = state();
    {
        std::lock_guard lock(c.mutex);
        for (CaptureBuffer* buffer : c.queue)
            buffer->flags.store(kBufferDone, std::memory_order_release);
        c.queue.clear();
    }
    c.filled.notify_all();
}

void close_device()
{
    reset();
    AlsaCapture& c = state();
    if (c.pcm) {
        snd_pcm_close(c.pcm);
        c.pcm = nullptr;
    }
    if (c.wake_fd >= 0) {
        ::close(c.wake_fd);
        c.wake_fd = -1;
    }
}

const char* last_error()
{
    return state().error.load(std::memory_order_acquire);
}
}  // namespace

const CaptureDevice& capture_platform()
{
    static const CaptureDevice device{device_count, device_formats, list, probe, open_device,  open_name, start,
                                      add_buffer,   wait_buffer,    stop, reset, close_device, last_error};
    return device;
}

const char* sound_hardware_name()
{
    return "ALSA";
}

const char* no_input_message()
{
    return "No ALSA capture device found (arecord -l lists the cards ALSA sees)";
}

std::string capture_library_version()
{
    return std::string("ALSA ") + snd_asoundlib_version();
}
