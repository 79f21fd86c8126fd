// What watching a live capture costs the decoder: a synthesised tape is
// decoded through the soundcard source, as a capture is, from a device that
// hands over each buffer the moment it is queued, so the figures are the
// decoder's own pace. Four ways:
//   plain:    no keyboard, no status line (the floor);
//   meter:    the level meter and the status line drawn on a terminal;
//   keys:     the console keyboard looked at as a capture does;
//   both:     keys and meter, as a user at a terminal runs it.
// Each is given per sample (and over plain), and per second of a capture at
// 44100 Hz: what it takes of the processor in real time.
// The terminal is a pseudo-terminal made the controlling terminal of a child
// process that runs the measurements; this process drains what is drawn.
//
// Usage: capture_bench [minutes of tape (default 5)] [rounds (default 3)]

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_tape.h"
#include "driver/conversion.h"
#include "driver/live_status.h"
#include "platform/stop_signal.h"
#include "sources/input_level.h"
#include "sources/soundcard_source.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tape/tape_report.h"

namespace {
constexpr int kRate = 44100;

// The tape the device plays, unsigned bytes; silence once it has been played.
std::vector<uint8_t> recording;
size_t played = 0;

// Fills a buffer as soon as it is queued; once the tape is over, asks the run to stop.
void fill(CaptureBuffer* b)
{
    for (uint32_t i = 0; i < b->length; ++i)
        b->data[i] = played < recording.size() ? recording[played++] : 0x80;
    if (played >= recording.size())
        request_stop();
    b->flags.store(kBufferDone, std::memory_order_release);
}

const CaptureDevice& instant_device()
{
    static const CaptureDevice device{
        [] { return 1; },
        [](int) { return kFormat44kMono8; },
        [] { return std::vector<CaptureInput>{}; },
        [](const char*, uint32_t*) { return false; },
        [](const char*, int32_t) { return true; },
        [] { return std::string("the bench's device"); },
        [] {},
        fill,
        [](CaptureBuffer* b, int) { return (b->flags.load(std::memory_order_acquire) & kBufferDone) != 0; },
        [] {},
        [] {},
        [] {},
        [] { return static_cast<const char*>(nullptr); },
    };
    return device;
}

const ConsoleKeys& no_keyboard()
{
    static const ConsoleKeys keys{[] { return false; }, [] { return false; }, [] { return -1; }};
    return keys;
}

std::vector<uint8_t> tape_of(double minutes)
{
    synth::SignalOptions o;
    o.sample_rate = kRate;
    return synth::to_raw_bytes(synth::render_tape(bench_tape(minutes, 11), o), false);
}

struct Way {
    const char* name;
    bool keys;
    bool meter;
};

struct Timing {
    double seconds;
    size_t blocks;
};

// One decode of the whole tape; status lines, when drawn, go to terminal.
Timing decode(const Way& way, FILE* terminal, FILE* devnull)
{
    played = 0;
    std::vector<RunInput> inputs;
    inputs.push_back({nullptr, std::make_unique<SoundcardSource>(nullptr, &instant_device(),
                                                                 way.keys ? &console_platform() : &no_keyboard())});
    LiveStatus status(terminal, true);
    RunOutput output;
    output.progress = devnull;
    if (way.meter)
        output.status = &status;
    const auto start = std::chrono::steady_clock::now();
    const ConversionResult result = convert(inputs, Settings{}, output);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (way.meter)
        status.stop();
    return {seconds, result.blocks_written};
}

// The meter alone: the level of one buffer just copied (so in the cache, as
// in the source), in nanoseconds.
double level_ns_per_buffer()
{
    constexpr int kBuffers = 200000;
    // A few buffers from the middle of the tape, where it carries a signal.
    constexpr size_t kWarmBuffers = 4;
    std::vector<int8_t> warm(kWarmBuffers * kCaptureBufferLength);
    for (size_t i = 0; i < warm.size(); ++i)
        warm[i] = static_cast<int8_t>(recording[recording.size() / 2 + i] ^ 0x80);
    volatile int sink = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBuffers; ++i)
        sink = sink + input_level(warm.data() + (i % kWarmBuffers) * kCaptureBufferLength, kCaptureBufferLength).peak;
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kBuffers;
}

// In the child: the controlling terminal is the pseudo-terminal; prints the figures.
int measure(const char* terminal_name, int rounds)
{
    setsid();
    const int tty = open(terminal_name, O_RDWR);  // a session leader's first terminal becomes its own
    FILE* terminal = tty >= 0 ? fdopen(tty, "w") : nullptr;
    FILE* devnull = std::fopen("/dev/null", "w");
    if (!terminal || !devnull) {
        std::fprintf(stderr, "no terminal for the measurements\n");
        return 1;
    }
    const double samples = static_cast<double>(recording.size());
    std::printf("tape: %.1f minutes at %d Hz, %.0f samples; best of %d rounds\n", samples / kRate / 60, kRate, samples,
                rounds);
    const Way ways[] = {{"plain", false, false}, {"meter", false, true}, {"keys", true, false}, {"both", true, true}};
    double floor_ns = 0;
    size_t floor_blocks = 0;
    bool same_blocks = true;
    for (const Way& way : ways) {
        const bool first = &way == &ways[0];
        double best = 1e30;
        size_t blocks = 0;
        for (int r = 0; r < rounds; ++r) {
            const Timing t = decode(way, terminal, devnull);
            best = std::min(best, t.seconds);
            blocks = t.blocks;
        }
        const double ns = best * 1e9 / samples;
        if (first) {
            floor_ns = ns;
            floor_blocks = blocks;
        }
        same_blocks = same_blocks && blocks == floor_blocks;
        // What the decoder spends per second of a capture at kRate: the figure that matters in real time.
        std::printf(
            "%-6s %7.1f M samples/s  %6.2f ns/sample (%+5.2f)  %5.0f us per second of capture (%+4.0f)"
            "  blocks %zu\n",
            way.name, samples / best / 1e6, ns, ns - floor_ns, ns * kRate / 1e3, (ns - floor_ns) * kRate / 1e3, blocks);
    }
    const double level_ns = level_ns_per_buffer();
    std::printf("level of one %u-sample buffer: %.0f ns (%.3f ns/sample)\n", kCaptureBufferLength, level_ns,
                level_ns / kCaptureBufferLength);
    if (!same_blocks)
        std::printf("DIFFERENT: the ways decoded different numbers of blocks\n");
    std::fflush(stdout);
    return same_blocks ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    recording = tape_of(minutes);

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    const std::string terminal_name = ptsname(master);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        _exit(measure(terminal_name.c_str(), rounds));
    // What the child draws is read and dropped, so that its terminal never fills up.
    char sink[4096];
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0 && read(master, sink, sizeof sink) < 0)
            break;
    }
    waitpid(child, &status, 0);
    close(master);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
