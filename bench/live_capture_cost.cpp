// What a live capture costs the machine: the built program captures a
// synthesised tape from the test ALSA device in real time, and the whole
// process (every thread, user and system time) is measured over a stretch of
// the capture, beside arecord reading the same device. Per way:
//   CPU:      user + system time as a percentage of one core (the total from
//             the scheduler's count in nanoseconds, the split in clock ticks);
//   wake-ups: voluntary context switches a second, every thread summed (each
//             sleep in poll(), a condition variable or a timer is one);
//   reads:    read-like system calls a second (/proc/<pid>/io syscr).
// The ways: the program with every measure (-l a) and with the peak measure
// (-l p) at a terminal (a pseudo-terminal: the status line drawn, the keys
// looked at), -l a with no terminal, -l a from an eager device (periods of
// 256 frames at the most, ready to read for any frame, as some sound servers'
// plugins are), and arecord. Each is stopped with SIGINT.
//
// Needs the test device's module (a build with the tests and the ALSA
// backend) and, for the last row, arecord (Debian's alsa-utils).
//
// Usage: live_capture_cost [seconds measured (default 60)] [program (default the one built)]

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_tape.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tests/capture/test_alsa_config.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"

namespace {
using namespace std::chrono_literals;
constexpr int kRate = 44100;
// The program opens the device, loads the plugin and fills its first buffers before the count starts.
constexpr auto kSettle = 3s;

struct Usage {
    double user = 0;     // seconds, in clock ticks
    double system = 0;   // seconds, in clock ticks
    double running = 0;  // seconds on a processor, to the nanosecond, of the threads alive now
    long voluntary = 0;
    long involuntary = 0;
    long reads = 0;
};

// The first number after key in the text of path, or 0.
long field(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return 0;
}

// What process pid has used so far: its threads' times (live and gone), switches of the live ones.
Usage usage_of(pid_t pid)
{
    Usage u;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::ifstream stat(proc + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis, from the state (field 3) on: utime is 14, stime 15.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string f; rest >> f;)
        fields.push_back(f);
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (fields.size() > 12) {
        u.user = std::atof(fields[11].c_str()) / tick;
        u.system = std::atof(fields[12].c_str()) / tick;
    }
    if (DIR* tasks = opendir((proc + "/task").c_str())) {
        while (dirent* task = readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            const std::string status = proc + "/task/" + task->d_name + "/status";
            std::ifstream schedstat(proc + "/task/" + task->d_name + "/schedstat");
            double ns = 0;
            if (schedstat >> ns)
                u.running += ns / 1e9;
            u.voluntary += field(status, "voluntary_ctxt_switches:");
            u.involuntary += field(status, "nonvoluntary_ctxt_switches:");
        }
        closedir(tasks);
    }
    u.reads = field(proc + "/io", "syscr:");
    return u;
}

struct Way {
    std::string name;
    std::vector<std::string> args;
    bool terminal;
    std::string config;  // the ALSA configuration
};

// Runs way for settle + seconds, measures the last seconds, stops it; false when it did not run as it should.
bool measure(const Way& way, const TempDir& dir, double seconds)
{
    PseudoTerminal terminal;
    ChildSetup setup;
    setup.args = way.args;
    setup.env = {{"ALSA_CONFIG_PATH", way.config}};
    setup.stdout_path = dir.path("out.txt");
    setup.stderr_path = way.terminal ? terminal.name : dir.path("err.txt");
    if (way.terminal)
        setup.terminal = terminal.name;
    const pid_t pid = start_child(setup);
    if (pid < 0 || !terminal.ok()) {
        std::printf("%-28s could not be started\n", way.name.c_str());
        return false;
    }
    // What is drawn on the terminal is read and dropped, so that it never fills up.
    const auto wait = [&](std::chrono::duration<double> span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            terminal.drain();
            std::this_thread::sleep_for(100ms);
        }
    };
    wait(kSettle);
    const Usage before = usage_of(pid);
    const auto start = std::chrono::steady_clock::now();
    wait(std::chrono::duration<double>(seconds));
    const Usage after = usage_of(pid);
    const double span = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGINT);
    const ChildResult result = wait_child(pid, 30s, [&] { terminal.drain(); });
    const double user = (after.user - before.user) / span * 100;
    const double system = (after.system - before.system) / span * 100;
    // Clock ticks count in hundredths of a second: the total is taken to the nanosecond where the system tells it.
    const double total = after.running > 0 ? (after.running - before.running) / span * 100 : user + system;
    std::printf("%-28s %6.3f (%5.2f + %5.2f) %10.1f %10.1f %8.1f%s\n", way.name.c_str(), total, user, system,
                static_cast<double>(after.voluntary - before.voluntary) / span,
                static_cast<double>(after.involuntary - before.involuntary) / span,
                static_cast<double>(after.reads - before.reads) / span,
                result.exited ? "" : "  (did not end on SIGINT)");
    std::fflush(stdout);
    return result.exited;
}

// The path of program on PATH, or empty.
std::string on_path(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((d + "/" + program).c_str(), X_OK) == 0)
            return d + "/" + program;
    return "";
}
}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    const std::string program = argc > 2 ? argv[2] : CASSORA_BINARY;
    setenv("CASSORA_ALSA_TEST_PLUGIN", CASSORA_ALSA_TEST_PLUGIN, 1);

    TempDir dir;
    synth::SignalOptions o;
    o.sample_rate = kRate;
    const double minutes = (seconds + 30) / 60;
    if (!write_file(dir.path("tape.raw"), synth::to_raw_bytes(synth::render_tape(bench_tape(minutes, 11), o), false))) {
        std::fprintf(stderr, "cannot write the tape\n");
        return 1;
    }
    TestDevice device;
    device.file = dir.path("tape.raw");
    const std::string config = dir.path("alsa.conf");
    TestDevice eager = device;
    eager.max_period = 256;
    eager.eager = true;
    const std::string eager_config = dir.path("eager.conf");
    if (!write_file(config, test_device_config(device)) || !write_file(eager_config, test_device_config(eager))) {
        std::fprintf(stderr, "cannot write the ALSA configuration\n");
        return 1;
    }

    const std::string image = dir.path("live.uef");
    std::vector<Way> ways = {
        {"-l a, at a terminal", {program, "-l", "a", "-o", image}, true, config},
        {"-l p, at a terminal", {program, "-l", "p", "-o", image}, true, config},
        {"-l a, no terminal", {program, "-l", "a", "-o", image}, false, config},
        {"-l a, eager device", {program, "-l", "a", "-o", image}, true, eager_config},
    };
    const std::string arecord = on_path("arecord");
    if (!arecord.empty())
        ways.push_back(
            {"arecord",
             {arecord, "-q", "-D", "default", "-f", "U8", "-c", "1", "-r", "44100", "-t", "raw", "/dev/null"},
             false,
             config});

    std::printf("%s capturing a tape at %d Hz from the test ALSA device; %.0f s measured after %lld s\n",
                program.c_str(), kRate, seconds, static_cast<long long>(kSettle.count()));
    std::printf("%-28s %-23s %10s %10s %8s\n", "", "CPU % of a core", "wake-ups/s", "switched/s", "reads/s");
    std::printf("%-28s %-23s %10s %10s %8s\n", "", " (user + system)", "", "(forced)", "");
    bool ok = true;
    for (const Way& way : ways) {
        std::remove(image.c_str());
        ok = measure(way, dir, seconds) && ok;
    }
    if (arecord.empty())
        std::printf("arecord: not found (it comes with Debian's alsa-utils)\n");
    return ok ? 0 : 1;
}
