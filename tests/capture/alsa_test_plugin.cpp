// A test-only ALSA capture device (an ioplug module) that plays a file of
// unsigned 8-bit mono samples as if a tape were playing into the sound card:
//
//   pcm_type.cassoratest { lib "/abs/path/libasound_module_pcm_cassoratest.so" }
//   pcm.!default {
//       type cassoratest
//       file "/path/tape.raw"     # the samples
//       rates [ 44100 22050 ]     # the rates offered; [ ] offers none
//       format "U8"               # the one sample format offered: U8 (default) or S16_LE
//       channels 1                # the one channel count offered, every channel playing the file
//       realtime true             # paced by the clock (default), or false: as fast as read
//       stall_after_end false     # after the file: silence (0x80) forever, or true: nothing more
//       disconnect_after_end false # true: after the file the device is gone (reads fail)
//       max_period 0              # the longest period it allows, in frames (0: 64 KiB)
//       eager false               # true: ready to read whenever it holds a frame, whatever avail_min says
//   }
//
// Like a sound card it keeps running whether or not anyone reads: in real time
// a reader that falls a whole ring behind gets an overrun and the samples it
// missed are gone.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr uint8_t kSilence = 0x80;

struct TapeDevice {
    snd_pcm_ioplug_t io{};
    std::vector<uint8_t> samples;
    bool realtime = true;
    bool stall_after_end = false;
    bool disconnect_after_end = false;
    bool eager = false;
    // Ticks once a period while running; the poll descriptor ALSA waits on.
    int timer_fd = -1;
    // File position of ring position 0, set at each prepare.
    uint64_t base = 0;
    // Frames handed to the reader since the prepare.
    uint64_t served = 0;
    bool running = false;
    timespec started{};
    // Frames captured when the device stopped (or ran over); counts while not running.
    uint64_t produced_frozen = 0;
    snd_pcm_uframes_t avail_min = 1;
    snd_pcm_uframes_t boundary = 0;
};

TapeDevice* device_of(snd_pcm_ioplug_t* io)
{
    return static_cast<TapeDevice*>(io->private_data);
}

// Frames the device has captured since the prepare.
uint64_t produced(const TapeDevice& d)
{
    uint64_t frames = d.produced_frozen;
    if (d.running) {
        if (d.realtime) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const int64_t ns = (now.tv_sec - d.started.tv_sec) * 1000000000LL + (now.tv_nsec - d.started.tv_nsec);
            frames = static_cast<uint64_t>(ns) * d.io.rate / 1000000000ULL;
        } else {
            frames = d.served + d.io.buffer_size;  // always a full ring
        }
    }
    if (d.stall_after_end || d.disconnect_after_end) {
        const uint64_t left = d.base < d.samples.size() ? d.samples.size() - d.base : 0;
        frames = std::min(frames, left);
    }
    return frames;
}

// Gone once everything was read, as an unplugged card is.
bool gone(const TapeDevice& d)
{
    return d.disconnect_after_end && d.base + d.served >= d.samples.size();
}

bool overrun(const TapeDevice& d, uint64_t frames)
{
    return frames - d.served > d.io.buffer_size;
}

void arm_timer(TapeDevice& d, bool on)
{
    itimerspec ticks{};
    if (on) {
        const uint64_t ns = static_cast<uint64_t>(d.io.period_size) * 1000000000ULL / d.io.rate;
        ticks.it_interval.tv_sec = static_cast<time_t>(ns / 1000000000ULL);
        ticks.it_interval.tv_nsec = static_cast<long>(ns % 1000000000ULL);
        ticks.it_value = ticks.it_interval;
    }
    timerfd_settime(d.timer_fd, 0, &ticks, nullptr);
}

int tape_start(snd_pcm_ioplug_t* io)
{
    TapeDevice& d = *device_of(io);
    clock_gettime(CLOCK_MONOTONIC, &d.started);
    d.running = true;
    arm_timer(d, true);
    return 0;
}

int tape_stop(snd_pcm_ioplug_t* io)
{
    TapeDevice& d = *device_of(io);
    d.produced_frozen = produced(d);
    d.running = false;
    arm_timer(d, false);
    return 0;
}

snd_pcm_sframes_t tape_pointer(snd_pcm_ioplug_t* io)
{
    TapeDevice& d = *device_of(io);
    const uint64_t frames = produced(d);
    if (overrun(d, frames))
        return -EPIPE;
    if (gone(d))
        snd_pcm_ioplug_set_state(io, SND_PCM_STATE_DISCONNECTED);
    return static_cast<snd_pcm_sframes_t>(d.boundary ? frames % d.boundary : frames);
}

snd_pcm_sframes_t tape_transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                                snd_pcm_uframes_t size)
{
    TapeDevice& d = *device_of(io);
    for (unsigned channel = 0; channel < io->channels; ++channel) {
        const snd_pcm_channel_area_t& area = areas[channel];
        for (snd_pcm_uframes_t i = 0; i < size; ++i) {
            const uint64_t at = d.base + d.served + i;
            const uint8_t sample = at < d.samples.size() ? d.samples[at] : kSilence;
            auto* out = static_cast<uint8_t*>(area.addr) + (area.first + (offset + i) * area.step) / 8;
            if (io->format == SND_PCM_FORMAT_U8) {
                *out = sample;
            } else {  // S16_LE: the same level, sixteen bits wide
                const auto wide = static_cast<uint16_t>((sample - 128) * 256);
                out[0] = static_cast<uint8_t>(wide);
                out[1] = static_cast<uint8_t>(wide >> 8);
            }
        }
    }
    d.served += size;
    return static_cast<snd_pcm_sframes_t>(size);
}

int tape_prepare(snd_pcm_ioplug_t* io)
{
    TapeDevice& d = *device_of(io);
    // As a sound card does, a prepare throws away what was captured but not read.
    d.base += d.realtime ? produced(d) : d.served;
    d.served = 0;
    d.produced_frozen = 0;
    d.running = false;
    arm_timer(d, false);
    return 0;
}

int tape_sw_params(snd_pcm_ioplug_t* io, snd_pcm_sw_params_t* params)
{
    TapeDevice& d = *device_of(io);
    snd_pcm_sw_params_get_avail_min(params, &d.avail_min);
    snd_pcm_sw_params_get_boundary(params, &d.boundary);
    if (d.avail_min == 0)
        d.avail_min = 1;
    return 0;
}

int tape_poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfd, unsigned int nfds, unsigned short* revents)
{
    TapeDevice& d = *device_of(io);
    uint64_t ticks = 0;
    if (nfds > 0 && (pfd[0].revents & POLLIN) && read(d.timer_fd, &ticks, sizeof ticks) < 0)
        ticks = 0;  // nothing to clear
    if (gone(d)) {
        snd_pcm_ioplug_set_state(io, SND_PCM_STATE_DISCONNECTED);
        *revents = POLLERR;
        return 0;
    }
    const uint64_t frames = produced(d);
    // An eager device (as some sound servers' plugins are) wakes its reader for any frame at all.
    const snd_pcm_uframes_t enough = d.eager ? 1 : d.avail_min;
    const bool ready = d.running && (overrun(d, frames) || frames - d.served >= enough);
    *revents = ready ? POLLIN : 0;
    return 0;
}

int tape_close(snd_pcm_ioplug_t* io)
{
    TapeDevice* d = device_of(io);
    if (d->timer_fd >= 0)
        close(d->timer_fd);
    delete d;
    return 0;
}

const snd_pcm_ioplug_callback_t kCallbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = tape_start;
    c.stop = tape_stop;
    c.pointer = tape_pointer;
    c.transfer = tape_transfer;
    c.close = tape_close;
    c.sw_params = tape_sw_params;
    c.prepare = tape_prepare;
    c.poll_revents = tape_poll_revents;
    return c;
}();

bool read_file(const char* path, std::vector<uint8_t>& out)
{
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Offers the one format and channel count configured, and the configured rates.
int set_constraints(snd_pcm_ioplug_t* io, const std::vector<unsigned>& rates, unsigned format, unsigned channels,
                    unsigned max_period)
{
    static const unsigned kAccess[] = {SND_PCM_ACCESS_RW_INTERLEAVED, SND_PCM_ACCESS_MMAP_INTERLEAVED};
    const unsigned formats[] = {format};
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 2, kAccess);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, channels, channels);
    // ALSA reads an empty list as no limit; a device offering no rate gets an empty range instead.
    if (err >= 0 && rates.empty())
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 2, 1);
    else if (err >= 0)
        err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_RATE, static_cast<unsigned>(rates.size()),
                                            rates.data());
    const unsigned frame_bytes = channels * (format == SND_PCM_FORMAT_U8 ? 1 : 2);
    const unsigned max_period_bytes = max_period ? max_period * frame_bytes : 64 * 1024;
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, max_period_bytes);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    if (err >= 0)
        err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 4 * 1024 * 1024);
    return err;
}
}  // namespace

extern "C" {
SND_PCM_PLUGIN_DEFINE_FUNC(cassoratest)
{
    (void)root;
    const char* file = nullptr;
    std::vector<unsigned> rates;
    int realtime = 1;
    int stall_after_end = 0;
    int disconnect_after_end = 0;
    unsigned format = SND_PCM_FORMAT_U8;
    long channels = 1;
    long max_period = 0;
    int eager = 0;

    snd_config_iterator_t i = nullptr;
    snd_config_iterator_t next = nullptr;
    snd_config_for_each(i, next, conf)
    {
        snd_config_t* node = snd_config_iterator_entry(i);
        const char* id = nullptr;
        if (snd_config_get_id(node, &id) < 0)
            continue;
        if (!std::strcmp(id, "comment") || !std::strcmp(id, "type") || !std::strcmp(id, "hint"))
            continue;
        if (!std::strcmp(id, "file")) {
            if (snd_config_get_string(node, &file) < 0) {
                SNDERR("cassoratest: file must be a string");
                return -EINVAL;
            }
        } else if (!std::strcmp(id, "rates")) {
            snd_config_iterator_t j = nullptr;
            snd_config_iterator_t after = nullptr;
            snd_config_for_each(j, after, node)
            {
                long rate = 0;
                if (snd_config_get_integer(snd_config_iterator_entry(j), &rate) < 0 || rate <= 0) {
                    SNDERR("cassoratest: rates must be positive integers");
                    return -EINVAL;
                }
                rates.push_back(static_cast<unsigned>(rate));
            }
        } else if (!std::strcmp(id, "realtime")) {
            if ((realtime = snd_config_get_bool(node)) < 0)
                return realtime;
        } else if (!std::strcmp(id, "stall_after_end")) {
            if ((stall_after_end = snd_config_get_bool(node)) < 0)
                return stall_after_end;
        } else if (!std::strcmp(id, "disconnect_after_end")) {
            if ((disconnect_after_end = snd_config_get_bool(node)) < 0)
                return disconnect_after_end;
        } else if (!std::strcmp(id, "max_period")) {
            if (snd_config_get_integer(node, &max_period) < 0 || max_period < 0 || max_period > 65536) {
                SNDERR("cassoratest: max_period must be 0 to 65536 frames");
                return -EINVAL;
            }
        } else if (!std::strcmp(id, "eager")) {
            if ((eager = snd_config_get_bool(node)) < 0)
                return eager;
        } else if (!std::strcmp(id, "format")) {
            const char* text = nullptr;
            if (snd_config_get_string(node, &text) < 0 || (std::strcmp(text, "U8") && std::strcmp(text, "S16_LE"))) {
                SNDERR("cassoratest: format must be U8 or S16_LE");
                return -EINVAL;
            }
            format = std::strcmp(text, "U8") == 0 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        } else if (!std::strcmp(id, "channels")) {
            if (snd_config_get_integer(node, &channels) < 0 || channels < 1 || channels > 2) {
                SNDERR("cassoratest: channels must be 1 or 2");
                return -EINVAL;
            }
        } else {
            SNDERR("cassoratest: unknown field %s", id);
            return -EINVAL;
        }
    }
    if (stream != SND_PCM_STREAM_CAPTURE) {
        SNDERR("cassoratest: capture only");
        return -EINVAL;
    }
    if (!file) {
        SNDERR("cassoratest: no file");
        return -EINVAL;
    }

    auto* d = new (std::nothrow) TapeDevice;
    if (!d)
        return -ENOMEM;
    d->realtime = realtime != 0;
    d->stall_after_end = stall_after_end != 0;
    d->disconnect_after_end = disconnect_after_end != 0;
    d->eager = eager != 0;
    if (!read_file(file, d->samples)) {
        SNDERR("cassoratest: cannot read %s", file);
        delete d;
        return -ENOENT;
    }
    d->timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (d->timer_fd < 0) {
        const int err = -errno;
        delete d;
        return err;
    }
    d->io.version = SND_PCM_IOPLUG_VERSION;
    d->io.name = "cassora test tape";
    d->io.callback = &kCallbacks;
    d->io.private_data = d;
    d->io.poll_fd = d->timer_fd;
    d->io.poll_events = POLLIN;
    // Positions count on to the boundary, so no wrap of the ring is mistaken for none.
    d->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;

    int err = snd_pcm_ioplug_create(&d->io, name, stream, mode);
    if (err < 0) {
        close(d->timer_fd);
        delete d;
        return err;
    }
    if ((err = set_constraints(&d->io, rates, format, static_cast<unsigned>(channels),
                               static_cast<unsigned>(max_period))) < 0) {
        snd_pcm_ioplug_delete(&d->io);  // calls tape_close, which frees d
        return err;
    }
    *pcmp = d->io.pcm;
    return 0;
}
SND_PCM_PLUGIN_SYMBOL(cassoratest)
}
