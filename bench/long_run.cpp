// Feeds a long synthesised recording through a FIFO into the built program,
// so no file of that size is needed, and reports the program's peak memory
// and whether every block synthesised reached the image.
//
// Usage: long_run [minutes (default 120)] [rate (default 44100)]

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_tape.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tests/support/image_shape.h"
#include "uef/uef_image.h"

namespace {

// The tape blocks of an image; none when it does not read back whole.
std::vector<std::vector<uint8_t>> image_blocks(const std::string& path)
{
    UefImage image;
    std::string problem;
    if (!read_uef_image(path, image, problem))
        return {};
    return image_tape_blocks(image.chunks);
}

struct Result {
    double minutes;
    size_t blocks_synthesised, blocks_in_image;
    bool blocks_match;
    long peak_kib;
    double seconds;
};

Result run(double minutes, int rate, const std::filesystem::path& dir)
{
    const std::string fifo = (dir / "tape.fifo").string();
    const std::string image = (dir / "tape.uef").string();
    const std::string report = (dir / "time.txt").string();
    std::filesystem::remove(fifo);
    mkfifo(fifo.c_str(), 0600);

    const auto start = std::chrono::steady_clock::now();
    std::fflush(stdout);  // or the child would print it again
    const pid_t child = fork();
    if (child == 0) {
        freopen("/dev/null", "w", stdout);
        const std::string rate_text = std::to_string(rate);
        execl("/usr/bin/time", "time", "-f", "%M", "-o", report.c_str(), CASSORA_BINARY, "-i", fifo.c_str(), "-f",
              rate_text.c_str(), "-o", image.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    FILE* writer = std::fopen(fifo.c_str(), "wb");

    // One file of 16 blocks at a time, rendered and written, so this side stays small too.
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.phase_degrees = 180;
    o.noise = 0;
    std::vector<std::vector<uint8_t>> synthesised;
    double samples_written = 0;
    uint32_t seed = 99;
    for (int file = 0; samples_written < minutes * 60 * rate; ++file) {
        const std::vector<synth::Block> blocks = synth::layout_file(bench_file("LONG", file % 1000, seed));
        for (const synth::Block& b : blocks)
            synthesised.push_back(b.bytes);
        const std::vector<uint8_t> bytes = synth::to_raw_bytes(synth::render_tape(blocks, o), false);
        std::fwrite(bytes.data(), 1, bytes.size(), writer);
        samples_written += static_cast<double>(bytes.size());
    }
    std::fclose(writer);
    int status = 0;
    waitpid(child, &status, 0);

    Result r{};
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.minutes = samples_written / rate / 60;
    r.blocks_synthesised = synthesised.size();
    const auto got = image_blocks(image);
    r.blocks_in_image = got.size();
    r.blocks_match = got == synthesised;
    r.peak_kib = -1;
    if (FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &r.peak_kib) != 1)
            r.peak_kib = -1;
        std::fclose(f);
    }
    std::filesystem::remove(fifo);
    std::filesystem::remove(image);
    std::filesystem::remove(report);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 120;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    signal(SIGPIPE, SIG_IGN);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("long-run-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    bool all_complete = true;
    for (double m : {1.0, minutes}) {
        const Result r = run(m, rate, dir);
        std::printf(
            "%7.1f minutes at %d Hz: %zu blocks synthesised, %zu in the image, %s; peak memory %ld KiB; "
            "%.1f s\n",
            r.minutes, rate, r.blocks_synthesised, r.blocks_in_image,
            r.blocks_match ? "every block byte for byte" : "BLOCKS DIFFER", r.peak_kib, r.seconds);
        all_complete &= r.blocks_match;
    }
    std::filesystem::remove_all(dir);
    return all_complete ? 0 : 1;
}
