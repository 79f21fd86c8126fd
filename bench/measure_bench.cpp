// The figures of merit of the cycle measures (-l p, -l s, -l f) on
// synthesised tapes: blocks recovered as seeded white noise grows, at three
// sample rates; blocks recovered from recordings with hum, an offset, fading,
// clipping, a low-pass or an off-speed tape; and the speed of each measure,
// converting from memory on one core.
//
// Usage: measure_bench [noise step (default 0.01)] [highest noise (default 0.50)]
//
// A block counts as recovered when it passes both CRC checks ("Found" on its
// progress line), whether or not the conversion writes it: a lost block of a
// file keeps the later ones out of the image, which measures the conversion
// loop, not the measure. Every block written is checked against the tape.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_tape.h"
#include "decoder/cycles.h"
#include "decoder/filtered_measure.h"
#include "driver/conversion.h"
#include "sources/memory_source.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tape/image_content.h"
#include "uef/uef_image.h"

namespace {

constexpr int kSweepRates[] = {22050, 44100, 48000};
constexpr int kSpeedRates[] = {11025, 22050, 44100, 48000, 96000};

struct Measure {
    const char* name;
    CycleMeasure measurer;
};
const Measure kMeasures[] = {{"p", CycleMeasure::kPeak}, {"s", CycleMeasure::kSign}, {"f", CycleMeasure::kFiltered}};
constexpr int kSign = 1, kFiltered = 2;
constexpr int kMeasureCount = 3;

// Five files of eight blocks of seeded random bytes.
std::vector<synth::Block> measure_tape()
{
    std::vector<synth::TapeFile> files;
    uint32_t seed = 11;
    for (int f = 0; f < 5; ++f)
        files.push_back(bench_file("FILE", f, seed, 8));
    return synth::layout_tape(files);
}

synth::SignalOptions signal_at(int rate)
{
    synth::SignalOptions o;
    o.sample_rate = rate;
    o.amplitude = 0.6;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: the peak and sign measures read it
    o.first_carrier_cycles = 1200;
    o.gap_seconds = 0.3;
    return o;
}

std::vector<int8_t> render(const std::vector<synth::Block>& blocks, const synth::SignalOptions& o)
{
    const std::vector<uint8_t> bytes = synth::to_raw_bytes(synth::render_tape(blocks, o), true);
    return std::vector<int8_t>(bytes.begin(), bytes.end());
}

// Converts from memory as the program does; the blocks found intact, or -1
// when the image is not whole or holds a block that is not on the tape.
int blocks_found(const std::vector<int8_t>& samples, int rate, CycleMeasure measurer,
                 const std::vector<synth::Block>& tape)
{
    const std::string image_path = "/tmp/measure_bench_" + std::to_string(rate) + ".uef";
    Settings settings;
    settings.decoder.measure = measurer;
    settings.output_name = image_path.c_str();
    FILE* progress = std::tmpfile();
    const ConversionResult result = convert_from_memory(samples, rate, settings, progress);

    int found = 0;
    std::rewind(progress);
    char line[256];
    while (std::fgets(line, sizeof line, progress))
        found += std::strncmp(line, "Found : ", 8) == 0;
    std::fclose(progress);

    UefImage image;
    std::string problem;
    const bool whole = result.status == ConversionStatus::kConverted && read_uef_image(image_path, image, problem);
    std::remove(image_path.c_str());
    if (!whole)
        return -1;
    for (const std::vector<uint8_t>& block : image_tape_blocks(image.chunks)) {
        if (std::none_of(tape.begin(), tape.end(), [&](const synth::Block& b) { return b.bytes == block; }))
            return -1;
    }
    return found;
}

// Blocks found by every measure at one noise level and rate.
struct Row {
    int found[kMeasureCount];
};

Row noisy_row(const std::vector<synth::Block>& tape, int rate, double noise)
{
    synth::SignalOptions o = signal_at(rate);
    o.noise = noise;
    o.seed = 1000 + static_cast<uint64_t>(noise * 10000 + 0.5);  // each level its own noise
    const std::vector<int8_t> samples = render(tape, o);
    Row row;
    for (int m = 0; m < kMeasureCount; ++m)
        row.found[m] = blocks_found(samples, rate, kMeasures[m].measurer, tape);
    return row;
}

void print_row(const Row& row)
{
    std::printf("|");
    for (int found : row.found)
        std::printf(" %4d", found);
    std::printf(" ");
}

struct Effect {
    const char* name;
    void (*apply)(synth::SignalOptions&);
};
const Effect kEffects[] = {
    {"clean", [](synth::SignalOptions&) {}},
    {"hum 50 Hz of 0.40 under a 0.45 tone",
     [](synth::SignalOptions& o) {
         o.amplitude = 0.45;
         o.hum = 0.40;
     }},
    {"offset 0.35 under a 0.5 tone",
     [](synth::SignalOptions& o) {
         o.amplitude = 0.5;
         o.dc_offset = 0.35;
     }},
    {"fading to 10 %, 3 times a second",
     [](synth::SignalOptions& o) {
         o.fade_depth = 0.9;
         o.fade_hz = 3;
     }},
    {"0.9 tone clipped at 0.3",
     [](synth::SignalOptions& o) {
         o.amplitude = 0.9;
         o.clip = 0.3;
     }},
    {"low-pass at 2.5 kHz", [](synth::SignalOptions& o) { o.lowpass_hz = 2500; }},
    {"tape 5 % slow", [](synth::SignalOptions& o) { o.speed = 0.95; }},
    {"tape 5 % fast", [](synth::SignalOptions& o) { o.speed = 1.05; }},
};

// Samples a second that one measure converts from memory, the best of three runs.
double samples_per_second(const std::vector<int8_t>& samples, int rate, CycleMeasure measurer)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        Settings settings;
        settings.decoder.measure = measurer;
        FILE* progress = std::tmpfile();
        const auto start = std::chrono::steady_clock::now();
        convert_from_memory(samples, rate, settings, progress);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fclose(progress);
        best = std::min(best, seconds);
    }
    return static_cast<double>(samples.size()) / best;
}

void print_rate_header(const char* first_column, const int* rates, size_t count)
{
    std::printf("%s", first_column);
    for (size_t i = 0; i < count; ++i)
        std::printf("| %-15d", rates[i]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const double step = argc > 1 ? std::atof(argv[1]) : 0.01;
    const double highest = argc > 2 ? std::atof(argv[2]) : 0.50;
    if (!(step > 0)) {
        std::fprintf(stderr, "usage: measure_bench [noise step] [highest noise]\n");
        return 2;
    }
    const std::vector<synth::Block> tape = measure_tape();
    const int total = static_cast<int>(tape.size());
    constexpr size_t kSweepCount = sizeof kSweepRates / sizeof kSweepRates[0];

    std::printf(
        "Blocks found intact (of %d) by -l p, -l s, -l f; tone 0.6 of full scale, sine;\n"
        "noise: Gaussian, standard deviation as a fraction of full scale\n\n",
        total);
    print_rate_header("noise ", kSweepRates, kSweepCount);
    double sign_fails[kSweepCount] = {};  // N: the lowest level where -l s finds under 10 %
    int filtered_at_n[kSweepCount] = {};
    for (int level = 0; level * step <= highest + 1e-9; ++level) {
        const double noise = level * step;
        std::printf("%5.3f ", noise);
        for (size_t r = 0; r < kSweepCount; ++r) {
            const Row row = noisy_row(tape, kSweepRates[r], noise);
            print_row(row);
            if (sign_fails[r] == 0 && noise > 0 && row.found[kSign] * 10 < total) {
                sign_fails[r] = noise;
                filtered_at_n[r] = row.found[kFiltered];
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    std::printf("\nN: the lowest noise level at which -l s finds fewer than 10 %% of the blocks\n");
    bool aim_met = true;
    for (size_t r = 0; r < kSweepCount; ++r) {
        if (sign_fails[r] == 0) {
            std::printf("%6d Hz: -l s never fell below 10 %%\n", kSweepRates[r]);
            aim_met = false;
            continue;
        }
        const double n = sign_fails[r];
        const int at_one_and_a_half = noisy_row(tape, kSweepRates[r], 1.5 * n).found[kFiltered];
        std::printf("%6d Hz: N = %.3f; -l f finds %d of %d at N, %d of %d at 1.5 N = %.3f\n", kSweepRates[r], n,
                    filtered_at_n[r], total, at_one_and_a_half, total, 1.5 * n);
        aim_met = aim_met && filtered_at_n[r] * 100 >= total * 95 && at_one_and_a_half * 100 >= total * 95;
    }
    std::printf("aim (-l f finds 95 %% at N and 1.5 N at every rate): %s\n\n", aim_met ? "met" : "NOT met");

    print_rate_header("without noise                       ", kSweepRates, kSweepCount);
    for (const Effect& e : kEffects) {
        std::printf("%-36s", e.name);
        for (int rate : kSweepRates) {
            synth::SignalOptions o = signal_at(rate);
            e.apply(o);
            const std::vector<int8_t> samples = render(tape, o);
            Row row;
            for (int m = 0; m < kMeasureCount; ++m)
                row.found[m] = blocks_found(samples, rate, kMeasures[m].measurer, tape);
            print_row(row);
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    std::printf("\nConversion from memory, one core, M samples a second (-l p, -l s, -l f)\n");
    print_rate_header("      ", kSpeedRates, sizeof kSpeedRates / sizeof kSpeedRates[0]);
    std::printf("      ");
    for (int rate : kSpeedRates) {
        const std::vector<int8_t> samples = render(tape, signal_at(rate));
        std::printf("|");
        for (const Measure& m : kMeasures)
            std::printf(" %4.0f", samples_per_second(samples, rate, m.measurer) / 1e6);
        std::printf(" ");
        std::fflush(stdout);
    }
    std::printf("\n");
    return aim_met ? 0 : 1;
}
