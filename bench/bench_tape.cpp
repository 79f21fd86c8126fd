/*
 * Builds the tapes, signals and runs that the benchmarks share. File contents come from a linear
 * congruential generator whose state is passed by reference, so each file continues the sequence
 * of the one before and a seed reproduces the whole tape. synth::layout_tape turns the files into
 * blocks, and render_samples draws them as signed samples. convert_from_memory feeds such samples
 * through MemorySource into the same convert call the program uses. The remaining helpers read an
 * image's blocks back, measure a child's peak memory and name scratch files.
 */
#include "bench/bench_tape.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "sources/memory_source.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tests/support/image_shape.h"
#include "uef/uef_image.h"

namespace {
constexpr int kBlocksAFile = 16;
constexpr size_t kBlockBytes = 256;
// Used only by bench_tape to turn minutes into a number of blocks.
constexpr double kSecondsABlock = 2.4;
}  // namespace

synth::TapeFile bench_file(const std::string& prefix, int index, uint32_t& seed, int blocks)
{
    synth::TapeFile f{prefix + std::to_string(index), 0x1900, 0x8023,
                      std::vector<uint8_t>(static_cast<size_t>(blocks) * kBlockBytes)};
    // Each byte takes the top eight bits of the 32-bit state after one step, so files of equal
    // size and seed hold identical bytes.
    for (uint8_t& b : f.data) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return f;
}

std::vector<synth::Block> bench_tape(double minutes, uint32_t seed)
{
    // Truncation then one more block rounds up: 5 minutes gives 300 / 2.4 = 125, so 126 blocks.
    // The loop then adds whole files of 16 until that count is reached: done takes 0, 16, …, 112,
    // giving 8 files and 128 blocks.
    const int blocks_wanted = static_cast<int>(minutes * 60 / kSecondsABlock) + 1;
    std::vector<synth::TapeFile> files;
    for (int done = 0; done < blocks_wanted; done += kBlocksAFile)
        files.push_back(bench_file("FILE", static_cast<int>(files.size()), seed));
    return synth::layout_tape(files);
}

std::vector<synth::Block> short_tape()
{
    std::vector<synth::TapeFile> files;
    // A fixed seed, so every call yields the same tape.
    uint32_t seed = 11;
    for (int f = 0; f < 5; ++f)
        files.push_back(bench_file("FILE", f, seed, 8));
    return synth::layout_tape(files);
}

synth::SignalOptions bench_signal(int rate)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.amplitude = 0.6;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: the peak and sign measures read it
    o.first_carrier_cycles = 1200;
    o.gap_seconds = 0.3;
    return o;
}

std::vector<int8_t> render_samples(const std::vector<synth::Block>& blocks, const synth::SignalOptions& o)
{
    const std::vector<uint8_t> bytes = synth::to_raw_bytes(synth::render_tape(blocks, o), true);
    return std::vector<int8_t>(bytes.begin(), bytes.end());
}

void set_wow_flutter(synth::SignalOptions& o, double depth, double hz, double wow, double wow_hz)
{
    o.flutter_depth = depth;
    o.flutter_hz = hz;
    o.wow_depth = wow;
    o.wow_hz = wow_hz;
}

void set_dropouts(synth::SignalOptions& o, double ms, double db, double noise, double rate, double wow,
                  double flutter_depth)
{
    o.dropout_rate = rate;
    o.dropout_ms = ms;
    o.dropout_db = db;
    o.dropout_seed = 3;
    o.noise = noise;
    o.seed = 77;
    o.wow_depth = wow;
    o.flutter_depth = flutter_depth;
    // The rates are set only alongside wow; with wow at zero, a nonzero flutter_depth keeps
    // whatever flutter_hz o already held.
    if (wow > 0) {
        o.wow_hz = 0.5;
        o.flutter_hz = 8;
    }
}

void set_worn(synth::SignalOptions& o, double volume)
{
    // A worn tape's dropouts are mostly short and partial; the hiss is white
    // noise even between -volume and volume, as sox's whitenoise gives, whose
    // standard deviation is volume / sqrt(3).
    set_dropouts(o, 2, -20, volume / std::sqrt(3.0), 10, 0.015, 0.005);
    // These widen the dropout length to 2–10 ms and the depth to -20 to -10 dB.
    o.dropout_ms_to = 10;
    o.dropout_db_to = -10;
}

ConversionResult convert_from_memory(const std::vector<int8_t>& samples, int32_t rate, const Settings& settings,
                                     FILE* progress)
{
    // A lone recording gets no name, and any notes go to stderr.
    return convert_from_memory(std::vector<const std::vector<int8_t>*>{&samples}, rate, settings, progress, stderr);
}

ConversionResult convert_from_memory(const std::vector<const std::vector<int8_t>*>& recordings, int32_t rate,
                                     const Settings& settings, FILE* progress, FILE* notes)
{
    // Several recordings are told apart by name in the merge and its report; one alone has none, as a capture.
    std::vector<std::string> names;
    for (size_t i = 0; i < recordings.size(); ++i)
        names.push_back("recording " + std::to_string(i + 1) + " (memory)");
    std::vector<RunInput> inputs;
    for (size_t i = 0; i < recordings.size(); ++i) {
        auto source = std::make_unique<MemorySource>();
        source->set_samples(recordings[i]->data(), recordings[i]->size(), rate);
        // The c_str pointers stay valid because names is complete and left unchanged until convert
        // returns.
        inputs.push_back({recordings.size() > 1 ? names[i].c_str() : nullptr, std::move(source)});
    }
    RunOutput output;
    output.progress = progress;
    output.notes = notes;
    return convert(inputs, settings, output);
}

bool read_image_blocks(const std::string& path, std::vector<std::vector<uint8_t>>& blocks)
{
    UefImage image;
    std::string problem;
    if (!read_uef_image(path, image, problem))
        return false;
    blocks = image_tape_blocks(image.chunks);
    return true;
}

long program_peak_memory_kib(const std::string& binary, const std::vector<std::string>& recordings,
                             const std::string& options, const std::string& image)
{
    const std::string report = image + ".time";
    // %M writes the child's maximum resident set size in KiB to the report file, not to the output
    // the command discards.
    std::string command = "/usr/bin/time -f %M -o '" + report + "' '" + binary + "' " + options;
    for (const std::string& recording : recordings)
        command += " -i '" + recording + "'";
    command += " -o '" + image + "' >/dev/null 2>&1";
    // Any nonzero exit status, whether from the program or from time itself, yields -1 without
    // reading the report.
    if (std::system(command.c_str()) != 0)
        return -1;
    long kib = -1;
    if (FILE* f = std::fopen(report.c_str(), "r")) {
        if (std::fscanf(f, "%ld", &kib) != 1)
            kib = -1;
        std::fclose(f);
    }
    // The report is removed whether or not it parsed.
    std::remove(report.c_str());
    return kib;
}

std::string scratch_path(const std::string& bench, const std::string& name)
{
    // Static, so it is computed once per process: every path of one run shares this stamp, and two
    // runs started at different instants differ.
    static const std::string run = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return "/tmp/" + bench + "_" + run + "_" + name;
}
