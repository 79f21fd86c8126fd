// Measures the conversion of a long synthesised recording: samples per
// second through the raw path and the WAV paths (16-bit stereo, 24-bit
// stereo, 32-bit float stereo), each path's time against the raw one's for
// the same samples, the ratio to merely reading the same file, and the peak
// memory of the program, for one recording and for three merged; and for
// the 16-bit WAV, the time a CSW file of it adds, its size against the
// WAV's, and the CSW file converted in turn.
//
// Usage: convert_bench [minutes (default 10)] [folder for the recordings (default /tmp)]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_tape.h"
#include "driver/conversion.h"
#include "driver/input_kind.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"
#include "tests/support/image_shape.h"
#include "uef/uef_image.h"

namespace {

constexpr int kRate = 44100;

std::vector<synth::Block> tape_of(double minutes)
{
    return bench_tape(minutes, 7);
}

// CPU seconds of this process: on a machine shared with others, wall time
// follows their load more than this program's work.
double cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Reads every sample of the source and nothing more; returns the count.
long long read_only(SoundSource& source, const std::string& path)
{
    if (!source.open(path.c_str())) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
    long long count = 0;
    int checksum = 0;
    while (!source.at_end()) {
        checksum += source.next_sample();
        ++count;
    }
    source.close();
    if (checksum == 12345)  // keeps the loop from being optimised away
        std::puts("");
    return count;
}

// The settings the program runs with on these recordings.
Settings bench_settings()
{
    Settings settings;
    settings.raw_rate = kRate;
    return settings;
}

// Converts as the program does, progress lines discarded, writing a CSW file
// too when csw_path is not empty; returns the blocks written.
int convert_file(const std::string& path, const std::string& image_path, const std::string& csw_path = "")
{
    Settings settings = bench_settings();
    settings.input_names = {path.c_str()};
    settings.output_name = image_path.c_str();
    settings.csw_name = csw_path.empty() ? nullptr : csw_path.c_str();
    FILE* null_out = std::fopen("/dev/null", "w");
    RunOutput output;
    output.progress = null_out;
    std::vector<RunInput> inputs = run_inputs(settings);
    const ConversionResult result = convert(inputs, settings, output);
    std::fclose(null_out);
    UefImage image;
    std::string problem;
    if (result.status != ConversionStatus::kConverted || !read_uef_image(image_path, image, problem))
        return -1;
    return static_cast<int>(image_tape_blocks(image.chunks).size());
}

// The recordings measured: the same tape as raw samples and in each WAV layout.
struct Recording {
    const char* label;
    const char* file;
    bool raw;
    synth::WavOptions wav;
};
const Recording kRecordings[] = {
    {"raw 8-bit mono", "bench-tape.raw", true, {}},
    {"wav 16-bit stereo", "bench-tape-16.wav", false, {.bits = 16, .channels = 2}},
    {"wav 24-bit stereo", "bench-tape-24.wav", false, {.bits = 24, .channels = 2}},
    {"wav 32-bit float stereo",
     "bench-tape-f32.wav",
     false,
     {.encoding = synth::Encoding::Float, .bits = 32, .channels = 2}},
};

std::string path_of(const std::filesystem::path& folder, const std::string& prefix, const Recording& r)
{
    return (folder / (prefix + r.file)).string();
}

// Writes a recording of the given length in every form; returns the number of blocks.
size_t write_recordings(double minutes, const std::filesystem::path& folder, const std::string& prefix)
{
    const std::vector<synth::Block> blocks = tape_of(minutes);
    synth::SignalOptions o;
    o.sample_rate = kRate;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: both measurers read it
    const std::vector<float> wave = synth::render_tape(blocks, o);
    for (const Recording& r : kRecordings) {
        if (r.raw) {
            synth::write_raw(path_of(folder, prefix, r), wave, false);
        } else {
            synth::WavOptions w = r.wav;
            w.sample_rate = kRate;
            synth::write_wav(path_of(folder, prefix, r), wave, w);
        }
    }
    std::printf("recording: %.1f minutes at %d Hz, %zu blocks\n", wave.size() / double(kRate) / 60, kRate,
                blocks.size());
    return blocks.size();
}

struct Timing {
    double read_seconds, convert_seconds;
    long long samples;
    int blocks;
};

// The best of a few runs of each, as the figure least disturbed by others.
Timing measure(const std::string& path, const std::string& image, const std::string& csw = "")
{
    constexpr int kRuns = 3;
    Timing t{1e30, 1e30, 0, 0};
    for (int run = 0; run < kRuns; ++run) {
        double start = cpu_seconds();
        t.samples = read_only(*make_source(path.c_str(), bench_settings()), path);
        t.read_seconds = std::min(t.read_seconds, cpu_seconds() - start);
        start = cpu_seconds();
        t.blocks = convert_file(path, image, csw);
        t.convert_seconds = std::min(t.convert_seconds, cpu_seconds() - start);
    }
    return t;
}

void report(const char* what, const Timing& t, const Timing& raw)
{
    std::printf(
        "%-24s %11lld samples  read %7.1f M/s  convert %7.1f M/s  convert/read %5.2f  time/raw %5.2f  blocks %d\n",
        what, t.samples, t.samples / t.read_seconds / 1e6, t.samples / t.convert_seconds / 1e6,
        t.convert_seconds / t.read_seconds, t.convert_seconds / raw.convert_seconds, t.blocks);
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::string image_path = (folder / "bench-tape.uef").string();

    // Synthesis takes a lot of memory; a child does it, so that this process stays small.
    size_t block_count = 0;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return 1;
    const pid_t writer = fork();
    if (writer == 0) {
        write_recordings(1.0, folder, "short-");
        const size_t count = write_recordings(minutes, folder, "");
        std::fflush(stdout);
        _exit(write(pipe_ends[1], &count, sizeof count) == sizeof count ? 0 : 1);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    if (read(pipe_ends[0], &block_count, sizeof block_count) != sizeof block_count)
        return 1;

    std::vector<Timing> timings;
    for (const Recording& r : kRecordings)
        timings.push_back(measure(path_of(folder, "", r), image_path));
    std::printf("CPU time, best of 3; time/raw: conversion time against the raw file's for the same samples\n");
    bool complete = true;
    for (size_t i = 0; i < timings.size(); ++i) {
        report(kRecordings[i].label, timings[i], timings[0]);
        complete &= timings[i].blocks == static_cast<int>(block_count);
    }
    // A CSW file of the 16-bit WAV beside the image, then converted in turn: the same blocks.
    const std::string wav = path_of(folder, "", kRecordings[1]);
    const std::string csw = (folder / "bench-tape.csw").string();
    const Timing with_csw = measure(wav, image_path, csw);
    const Timing from_csw = measure(csw, image_path);
    const auto csw_bytes = static_cast<double>(std::filesystem::file_size(csw));
    const auto wav_bytes = static_cast<double>(std::filesystem::file_size(wav));
    std::printf(
        "with -o x.csw: %s convert %7.1f M/s, time against without %5.2f; CSW file %.0f bytes, %.2f %% of the "
        "WAV's %.0f\n",
        kRecordings[1].label, with_csw.samples / with_csw.convert_seconds / 1e6,
        with_csw.convert_seconds / timings[1].convert_seconds, csw_bytes, 100 * csw_bytes / wav_bytes, wav_bytes);
    report("the CSW file converted", from_csw, timings[0]);
    complete &= with_csw.blocks == static_cast<int>(block_count) && from_csw.blocks == static_cast<int>(block_count);
    std::filesystem::remove(csw);
    std::printf("peak memory of the program (KiB):\n");
    for (const Recording& r : kRecordings) {
        const std::string options = r.raw ? "-f " + std::to_string(kRate) : "";
        std::printf("  %-24s 1 minute %ld, %.0f minutes %ld\n", r.label,
                    program_peak_memory_kib(CASSORA_BINARY, {path_of(folder, "short-", r)}, options, image_path),
                    minutes, program_peak_memory_kib(CASSORA_BINARY, {path_of(folder, "", r)}, options, image_path));
    }
    // Recordings merged keep their blocks, not their samples: three cost about what one does.
    std::printf("  three recordings merged: %.0f minutes each of %s, %s and %s: %ld\n", minutes, kRecordings[0].label,
                kRecordings[1].label, kRecordings[2].label,
                program_peak_memory_kib(CASSORA_BINARY,
                                        {path_of(folder, "", kRecordings[0]), path_of(folder, "", kRecordings[1]),
                                         path_of(folder, "", kRecordings[2])},
                                        "-f " + std::to_string(kRate), image_path));
    for (const Recording& r : kRecordings) {
        std::filesystem::remove(path_of(folder, "", r));
        std::filesystem::remove(path_of(folder, "short-", r));
    }
    std::filesystem::remove(image_path);
    if (!complete)
        std::printf("INCOMPLETE: %zu blocks synthesised\n", block_count);
    return complete ? 0 : 1;
}
