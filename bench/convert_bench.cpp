// Measures the conversion of a long synthesised recording: samples per
// second through the raw and the WAV path, the ratio to merely reading the
// same file, and the peak memory of the process.
//
// Usage: convert_bench [minutes (default 10)] [folder for the recordings (default /tmp)]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/conversion.h"
#include "driver/module_reset.h"
#include "sources/raw_file_source.h"
#include "sources/wav_file_source.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"
#include "tape/image_content.h"
#include "uef/uef_image.h"

namespace {

constexpr int kRate = 44100;

std::vector<synth::Block> tape_of(double minutes)
{
    // Each 256-byte block takes about 2.4 s with its carrier.
    const int blocks_wanted = static_cast<int>(minutes * 60 / 2.4) + 1;
    std::vector<synth::TapeFile> files;
    uint32_t seed = 7;
    for (int done = 0; done < blocks_wanted; done += 16) {
        synth::TapeFile f{"FILE" + std::to_string(files.size()), 0x1900, 0x8023, std::vector<uint8_t>(16 * 256)};
        for (uint8_t& b : f.data) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        files.push_back(f);
    }
    return synth::layout_tape(files);
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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

// Converts as the program does, progress lines discarded; returns the blocks written.
int convert(SoundSource& source, const std::string& path, const std::string& image_path)
{
    reset_all_modules();
    current_source = &source;
    FILE* null_out = std::fopen("/dev/null", "w");
    const ConversionResult result = convert_recording(path.c_str(), image_path.c_str(), null_out);
    std::fclose(null_out);
    UefImage image;
    std::string problem;
    if (result.status != ConversionStatus::kConverted || !read_uef_image(image_path, image, problem))
        return -1;
    return static_cast<int>(image_tape_blocks(image.chunks).size());
}

// Runs the built program on recordings (several: of one tape, merged) under
// GNU time, which reports the child's own peak resident memory (a child
// forked from this process would count this process's size as well);
// returns it in KiB, or -1.
long program_peak_memory_kib(const std::vector<std::string>& recordings, const std::string& image)
{
    const std::string report = image + ".time";
    // The raw recordings are at kRate, which the program cannot tell from them.
    std::string command =
        "/usr/bin/time -f %M -o '" + report + "' '" + CASSORA_BINARY + "' -f " + std::to_string(kRate);
    for (const std::string& recording : recordings)
        command += " -i '" + recording + "'";
    command += " -o '" + image + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return -1;
    long kib = -1;
    if (FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &kib) != 1)
            kib = -1;
        std::fclose(f);
    }
    std::remove(report.c_str());
    return kib;
}

// Writes a recording of the given length as raw and WAV files.
size_t write_recordings(double minutes, const std::string& raw_path, const std::string& wav_path)
{
    const std::vector<synth::Block> blocks = tape_of(minutes);
    synth::SignalOptions o;
    o.sample_rate = kRate;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: both measurers read it
    const std::vector<float> wave = synth::render_tape(blocks, o);
    synth::write_raw(raw_path, wave, false);
    synth::WavOptions w;
    w.sample_rate = kRate;
    w.bits = 16;
    w.channels = 2;
    synth::write_wav(wav_path, wave, w);
    std::printf("recording: %.1f minutes at %d Hz, %zu blocks\n", wave.size() / double(kRate) / 60, kRate,
                blocks.size());
    return blocks.size();
}

struct Timing {
    double read_seconds, convert_seconds;
    long long samples;
    int blocks;
};

Timing measure(SoundSource& source, const std::string& path, const std::string& image)
{
    Timing t{};
    auto start = std::chrono::steady_clock::now();
    t.samples = read_only(source, path);
    t.read_seconds = seconds_since(start);
    start = std::chrono::steady_clock::now();
    t.blocks = convert(source, path, image);
    t.convert_seconds = seconds_since(start);
    return t;
}

void report(const char* what, const Timing& t)
{
    std::printf("%-24s %11lld samples  read %7.1f M/s  convert %7.1f M/s  convert/read %5.2f  blocks %d\n", what,
                t.samples, t.samples / t.read_seconds / 1e6, t.samples / t.convert_seconds / 1e6,
                t.convert_seconds / t.read_seconds, t.blocks);
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
    const std::string raw_path = (folder / "bench-tape.raw").string();
    const std::string wav_path = (folder / "bench-tape.wav").string();
    const std::string image_path = (folder / "bench-tape.uef").string();

    const std::string short_raw = (folder / "bench-short.raw").string();
    const std::string short_wav = (folder / "bench-short.wav").string();
    // Synthesis takes a lot of memory; a child does it, so that this process stays small.
    size_t block_count = 0;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return 1;
    const pid_t writer = fork();
    if (writer == 0) {
        write_recordings(1.0, short_raw, short_wav);
        const size_t count = write_recordings(minutes, raw_path, wav_path);
        std::fflush(stdout);
        _exit(write(pipe_ends[1], &count, sizeof count) == sizeof count ? 0 : 1);
    }
    int status = 0;
    waitpid(writer, &status, 0);
    if (read(pipe_ends[0], &block_count, sizeof block_count) != sizeof block_count)
        return 1;

    RawFileSource raw;
    raw.set_sample_rate(kRate);
    WavFileSource wav;
    const Timing raw_timing = measure(raw, raw_path, image_path);
    const Timing wav_timing = measure(wav, wav_path, image_path);
    report("raw 8-bit mono", raw_timing);
    report("wav 16-bit stereo", wav_timing);
    std::printf("wav/raw conversion time for the same samples: %.2f\n",
                wav_timing.convert_seconds / raw_timing.convert_seconds);
    std::printf(
        "peak memory of the program: 1-minute raw %ld KiB, %.0f-minute raw %ld KiB, "
        "1-minute wav %ld KiB, %.0f-minute wav %ld KiB\n",
        program_peak_memory_kib({short_raw}, image_path), minutes, program_peak_memory_kib({raw_path}, image_path),
        program_peak_memory_kib({short_wav}, image_path), minutes, program_peak_memory_kib({wav_path}, image_path));
    // Recordings merged keep their blocks, not their samples: three cost what one does.
    const auto start = std::chrono::steady_clock::now();
    const long merged_kib = program_peak_memory_kib({raw_path, wav_path, raw_path}, image_path);
    std::printf("three %.0f-minute recordings merged (raw, wav, raw): peak memory %ld KiB, %.1f s\n", minutes,
                merged_kib, seconds_since(start));
    for (const std::string& p : {raw_path, wav_path, short_raw, short_wav, image_path})
        std::filesystem::remove(p);
    const bool complete = raw_timing.blocks == static_cast<int>(block_count) && wav_timing.blocks == raw_timing.blocks;
    if (!complete)
        std::printf("INCOMPLETE: %zu blocks synthesised\n", block_count);
    return complete ? 0 : 1;
}
