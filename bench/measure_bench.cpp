// The figures of merit of the cycle measures (-l p, -l s, -l f, and all of them, -l a) on
// synthesised tapes: blocks recovered as seeded white noise grows, at three
// sample rates; blocks recovered from recordings with hum, an offset, fading,
// clipping, a low-pass or an off-speed tape; the faults of worn tapes and
// tired decks (speed error, wow and flutter, head azimuth, dull recordings,
// MP3, dropouts under hiss, distortion, drift), each swept until the measures
// break; and the speed of each measure, converting from memory on one core.
//
// Usage: measure_bench [noise step (default 0.01)] [highest noise (default 0.50)] [SECTION...]
// SECTION: noise, effects, faults, loop (the bit clock against flutter), speed, memory (the
// program's peak on a long recording), or a fault's name (speed-error, flutter,
// flutter-depth, wow, azimuth, lowpass, pole, mp3, dropouts, worn, harmonic, drift);
// none: every section. The MP3 rows need lame on the path.
//
// A block counts as recovered when it passes both CRC checks ("Found" on its
// progress line), whether or not the conversion writes it: a lost block of a
// file keeps the later ones out of the image, which measures the conversion
// loop, not the measure. Every block written is checked against the tape.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_tape.h"
#include "decoder/cycles.h"
#include "decoder/filtered_measure.h"
#include "driver/conversion.h"
#include "sources/memory_source.h"
#include "synth/dropouts.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "synth/renderer.h"
#include "synth/wav_writer.h"

namespace {

constexpr int kSweepRates[] = {22050, 44100, 48000};
constexpr int kSpeedRates[] = {11025, 22050, 44100, 48000, 96000};

// A column: one measure alone, or every measure side by side (-l a, the default).
struct Measure {
    const char* name;
    bool every;
    CycleMeasure measurer;
};
const Measure kMeasures[] = {{"p", false, CycleMeasure::kPeak},
                             {"s", false, CycleMeasure::kSign},
                             {"f", false, CycleMeasure::kFiltered},
                             {"a", true, CycleMeasure::kPeak}};
constexpr int kSign = 1, kFiltered = 2;
constexpr int kMeasureCount = 4;
// The width of a rate's columns.
constexpr int kColumnsWidth = 5 * kMeasureCount;

// The program's settings for a column.
Settings settings_for(const Measure& m)
{
    Settings settings;
    settings.every_measure = m.every;
    settings.decoder.measure = m.measurer;
    return settings;
}

// Converts from memory as the program does; the blocks found intact, or -1
// when the image is not whole or holds a block that is not on the tape.
int blocks_found(const std::vector<int8_t>& samples, int rate, const Measure& measure,
                 const std::vector<synth::Block>& tape)
{
    const std::string image_path = scratch_path("measure_bench", std::to_string(rate) + ".uef");
    Settings settings = settings_for(measure);
    settings.output_name = image_path.c_str();
    FILE* progress = std::tmpfile();
    const ConversionResult result = convert_from_memory(samples, rate, settings, progress);

    int found = 0;
    std::rewind(progress);
    char line[256];
    while (std::fgets(line, sizeof line, progress))
        found += std::strncmp(line, "Found : ", 8) == 0;
    std::fclose(progress);

    std::vector<std::vector<uint8_t>> blocks;
    const bool whole = result.status == ConversionStatus::kConverted && read_image_blocks(image_path, blocks);
    std::remove(image_path.c_str());
    if (!whole)
        return -1;
    for (const std::vector<uint8_t>& block : blocks) {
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
    synth::SignalOptions o = bench_signal(rate);
    o.noise = noise;
    o.seed = 1000 + static_cast<uint64_t>(noise * 10000 + 0.5);  // each level its own noise
    const std::vector<int8_t> samples = render_samples(tape, o);
    Row row;
    for (int m = 0; m < kMeasureCount; ++m)
        row.found[m] = blocks_found(samples, rate, kMeasures[m], tape);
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
double samples_per_second(const std::vector<int8_t>& samples, int rate, const Measure& measure)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        const Settings settings = settings_for(measure);
        FILE* progress = std::tmpfile();
        const auto start = std::chrono::steady_clock::now();
        convert_from_memory(samples, rate, settings, progress);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fclose(progress);
        best = std::min(best, seconds);
    }
    return static_cast<double>(samples.size()) / best;
}

// A recording as the decoder gets it: its samples and their rate.
struct Recording {
    std::vector<int8_t> samples;
    int rate = 0;
};

// The little-endian 16-bit mono PCM of a WAV file that lame wrote, reduced to
// 8 bits as the program reduces it (the top byte); empty when it is not that.
Recording read_pcm16_wav(const std::string& path)
{
    Recording r;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return r;
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
            channels = bytes[body + 2];
            r.rate = static_cast<int>(u32(body + 4));
            bits = bytes[body + 14];
        } else if (std::memcmp(&bytes[at], "data", 4) == 0 && channels == 1 && bits == 16) {
            const size_t end = std::min(bytes.size(), body + size);
            for (size_t i = body + 1; i < end; i += 2)
                r.samples.push_back(static_cast<int8_t>(bytes[i]));
            return r;
        }
        at = body + size + (size & 1);
    }
    r.samples.clear();
    return r;
}

// The recording through an MP3 encoder at kbps and back; empty when lame failed.
Recording through_mp3(const std::vector<float>& samples, int rate, int kbps)
{
    const std::string base = scratch_path("measure_bench", "mp3_" + std::to_string(rate));
    synth::WavOptions wav;
    wav.sample_rate = rate;
    synth::write_wav(base + ".wav", samples, wav);
    const std::string command = "lame --quiet -b " + std::to_string(kbps) + " " + base + ".wav " + base +
                                ".mp3 && lame --quiet --decode " + base + ".mp3 " + base + "-back.wav";
    Recording r;
    if (std::system(command.c_str()) == 0)
        r = read_pcm16_wav(base + "-back.wav");
    for (const char* end : {".wav", ".mp3", "-back.wav"})
        std::remove((base + end).c_str());
    return r;
}

// One severity of a fault: how it sets the signal, and an MP3 bit rate to pass through.
struct Severity {
    std::string label;
    std::function<void(synth::SignalOptions&)> apply;
    int mp3_kbps = 0;
};

// A fault swept from mild to severe: the sweep ends at the first severity at
// which every measure finds under half of the blocks at every rate, unless every row is asked for.
struct Sweep {
    const char* name;
    const char* title;
    std::vector<Severity> rows;
    bool every_row = false;
};

// The blocks whose span no dropout (with its edges and half a second about it) touches.
int untouched_blocks(const synth::SignalOptions& o, const std::vector<synth::BlockSpan>& spans)
{
    // Only those up to the last block's end: a later bound would list years of them.
    const double end = spans.empty() ? 0 : spans.back().end + 1;
    const std::vector<synth::Dropout> dropouts = synth::dropouts_of(o).before(end);
    int count = 0;
    for (const synth::BlockSpan& span : spans) {
        const bool touched = std::any_of(dropouts.begin(), dropouts.end(), [&](const synth::Dropout& d) {
            return d.start - synth::kDropoutEdgeSeconds < span.end &&
                   d.start + d.length + synth::kDropoutEdgeSeconds > span.start - 0.5;
        });
        count += !touched;
    }
    return count;
}

Severity speed_error(double speed)
{
    char label[64];
    std::snprintf(label, sizeof label, "tape %+.0f %%", (speed - 1) * 100);
    return {label, [=](synth::SignalOptions& o) { o.speed = speed; }};
}

Severity flutter(double depth, double hz, double wow = 0, double wow_hz = 0.5)
{
    char label[64];
    if (wow > 0)
        std::snprintf(label, sizeof label, "wow %.1f %% %.1f Hz, flutter %.1f %% %.0f Hz", wow * 100, wow_hz,
                      depth * 100, hz);
    else
        std::snprintf(label, sizeof label, "flutter %.1f %% at %.1f Hz", depth * 100, hz);
    return {label, [=](synth::SignalOptions& o) { set_wow_flutter(o, depth, hz, wow, wow_hz); }};
}

Severity dropouts(double ms, double db, double noise)
{
    constexpr double kRate = 10;
    char label[80];
    std::snprintf(label, sizeof label, "%g/min of %g ms at %g dB, hiss %.2f", kRate, ms, db, noise);
    return {label, [=](synth::SignalOptions& o) { set_dropouts(o, ms, db, noise, kRate); }};
}

std::vector<Sweep> fault_sweeps()
{
    std::vector<Sweep> sweeps;
    Sweep slow{"speed-error", "tape speed, slow", {}}, fast{"speed-error", "tape speed, fast", {}};
    for (int step = 1; step <= 8; ++step) {
        slow.rows.push_back(speed_error(1 - 0.05 * step));
        fast.rows.push_back(speed_error(1 + 0.05 * step));
    }
    sweeps.push_back(slow);
    sweeps.push_back(fast);

    Sweep rates{"flutter", "flutter of 3 % at each rate", {}, true};
    for (double hz : {1.0, 2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 20.0})
        rates.rows.push_back(flutter(0.03, hz));
    sweeps.push_back(rates);
    Sweep depths{"flutter-depth", "flutter at 10 Hz, deeper", {}};
    for (int percent = 1; percent <= 10; ++percent)
        depths.rows.push_back(flutter(percent / 100.0, 10));
    sweeps.push_back(depths);
    Sweep wow{"wow", "wow at 0.5 Hz with flutter of 2 % at 8 Hz", {}};
    for (int percent : {2, 4, 6, 8, 10, 12, 15})
        wow.rows.push_back(flutter(0.02, 8, percent / 100.0));
    sweeps.push_back(wow);

    Sweep azimuth{"azimuth", "two heads apart, mixed to one channel", {}, true};
    for (int tenths = 1; tenths <= 8; ++tenths) {
        const double ms = tenths * 0.05;
        char label[64];
        std::snprintf(label, sizeof label, "%.2f ms apart", ms);
        azimuth.rows.push_back({label, [=](synth::SignalOptions& o) { o.channel_delay_ms = ms; }});
    }
    sweeps.push_back(azimuth);

    for (int order : {2, 4}) {
        Sweep lowpass{"lowpass", order == 2 ? "dull: second-order low-pass" : "dull: fourth-order low-pass", {}};
        for (int hz : {1500, 1200, 1000, 900, 800, 700, 600, 500, 400, 300}) {
            lowpass.rows.push_back({"low-pass at " + std::to_string(hz) + " Hz", [=](synth::SignalOptions& o) {
                                        o.lowpass_hz = hz;
                                        o.lowpass_order = order;
                                    }});
        }
        sweeps.push_back(lowpass);
    }
    Sweep pole{"pole", "dull: one pole", {}};
    for (int hz : {800, 600, 400, 300, 200, 150, 100, 70, 50}) {
        pole.rows.push_back({"one pole at " + std::to_string(hz) + " Hz", [=](synth::SignalOptions& o) {
                                 o.pole_hz = hz;
                                 o.amplitude = 0.9;  // what a dull recording's owner turns it up to
                             }});
    }
    sweeps.push_back(pole);

    Sweep mp3{"mp3", "MP3 and back (lame)", {}};
    for (int kbps : {128, 64, 48, 40, 32, 24, 16, 8})
        mp3.rows.push_back({"MP3 at " + std::to_string(kbps) + " kbit/s", [](synth::SignalOptions&) {}, kbps});
    sweeps.push_back(mp3);

    Sweep drops{"dropouts", "dropouts under hiss of 0.05 (u: blocks no dropout touches)", {}, true};
    for (double db : {-20.0, -30.0, -40.0})
        for (double ms : {2.0, 5.0, 10.0, 20.0, 30.0})
            drops.rows.push_back(dropouts(ms, db, 0.05));
    sweeps.push_back(drops);
    Sweep worn{"worn",
               "worn: wow 1.5 % and flutter 0.5 %, 10 dropouts a minute of 2-10 ms, -20 to -10 dB, hiss of a volume",
               {},
               true};
    for (double volume : {0.05, 0.10, 0.15, 0.20, 0.25}) {
        char label[64];
        std::snprintf(label, sizeof label, "worn, hiss of volume %.2f", volume);
        worn.rows.push_back({label, [=](synth::SignalOptions& o) { set_worn(o, volume); }});
    }
    sweeps.push_back(worn);

    Sweep harmonic{"harmonic", "second-harmonic distortion", {}};
    for (int percent : {5, 10, 20, 30, 40, 50}) {
        harmonic.rows.push_back({"second harmonic " + std::to_string(percent) + " %",
                                 [=](synth::SignalOptions& o) { o.second_harmonic = percent / 100.0; }});
    }
    sweeps.push_back(harmonic);
    Sweep drift{"drift", "offset drifting at 0.25 Hz under a 0.5 tone", {}};
    for (int tenths : {1, 2, 3, 4, 5}) {
        drift.rows.push_back({"drift of " + std::to_string(tenths * 10) + " %", [=](synth::SignalOptions& o) {
                                  o.amplitude = 0.5;
                                  o.drift = tenths / 10.0;
                              }});
    }
    sweeps.push_back(drift);
    return sweeps;
}

// Blocks found by every measure in one fault at one rate; untouched: blocks no dropout touches.
Row fault_row(const std::vector<synth::Block>& tape, int rate, const Severity& severity, int& untouched)
{
    synth::SignalOptions o = bench_signal(rate);
    severity.apply(o);
    std::vector<synth::BlockSpan> spans;
    const std::vector<float> wave = synth::render_tape(tape, o, &spans);
    untouched = untouched_blocks(o, spans);
    Recording recording;
    if (severity.mp3_kbps) {
        recording = through_mp3(wave, rate, severity.mp3_kbps);
    } else {
        const std::vector<uint8_t> bytes = synth::to_raw_bytes(wave, true);
        recording = {std::vector<int8_t>(bytes.begin(), bytes.end()), rate};
    }
    Row row;
    for (int m = 0; m < kMeasureCount; ++m)
        row.found[m] =
            recording.samples.empty() ? -2 : blocks_found(recording.samples, recording.rate, kMeasures[m], tape);
    return row;
}

void run_sweep(const std::vector<synth::Block>& tape, const Sweep& sweep)
{
    const int total = static_cast<int>(tape.size());
    const bool dropouts = std::string(sweep.name) == "dropouts" || std::string(sweep.name) == "worn";
    std::printf("\n%s\n%-44s", sweep.title, "");
    for (int rate : kSweepRates)
        std::printf("| %-*d", dropouts ? kColumnsWidth + 5 : kColumnsWidth, rate);
    std::printf("\n");
    for (const Severity& severity : sweep.rows) {
        std::printf("%-44s", severity.label.c_str());
        bool broken = true;
        for (int rate : kSweepRates) {
            int untouched = 0;
            const Row row = fault_row(tape, rate, severity, untouched);
            print_row(row);
            if (dropouts)
                std::printf("u%3d ", untouched);
            broken = broken && *std::max_element(row.found, row.found + kMeasureCount) * 2 < total;
        }
        std::printf("\n");
        std::fflush(stdout);
        if (broken && !sweep.every_row)
            break;
    }
}

// The bit clock's answer to flutter: a tape of random frames whose speed is
// 1 + depth sin(2 pi f t) is fed to the filtered measure, and the cell ends
// its clock sets are set against the true ones. A clock that kept the
// nominal period would be off by the whole excursion, depth / (2 pi f)
// seconds; the share of that left in the clock's error, at f, is the loop's
// error response there (0: it follows the flutter, 1: it ignores it, above 1:
// it resonates). Also the error's RMS, in cells, and the bits read wrong.
void loop_response()
{
    constexpr int kRate = 44100;
    constexpr double kDepth = 0.01;
    std::printf("\nBit clock against flutter of %.0f %% (44100 Hz, random frames, no noise)\n", kDepth * 100);
    std::printf("flutter Hz | excursion, cells | error at f, share of it | error RMS, cells | bits wrong\n");
    for (double hz : {0.5, 1.0, 2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 16.0, 20.0, 30.0, 40.0}) {
        synth::SignalOptions o = bench_signal(kRate);
        o.flutter_depth = kDepth;
        o.flutter_hz = hz;
        synth::Renderer r(o);
        r.silence(0.1);
        r.carrier(1200);
        const double data_start = r.seconds();
        std::vector<bool> bits;
        uint32_t seed = 5;
        for (int frame = 0; frame < 1200; ++frame) {
            seed = seed * 1664525u + 1013904223u;
            const uint8_t byte = static_cast<uint8_t>(seed >> 24);
            r.frame(byte);
            bits.push_back(false);
            for (int i = 0; i < 8; ++i)
                bits.push_back((byte >> i & 1) != 0);
            bits.push_back(true);
        }
        r.carrier(200);
        const std::vector<uint8_t> bytes = synth::to_raw_bytes(r.samples(), true);
        const synth::SpeedProfile profile = synth::speed_profile(o);
        const double tape_start = profile.tape_seconds(data_start);

        FilteredMeasure m;
        filtered_measure_set_up(m, kRate);
        // Cell ends in seconds, and the true ones: the start bit of the first frame found by its bit.
        std::vector<double> clock;
        std::vector<bool> read;
        for (uint8_t b : bytes) {
            bool one = false;
            if (filtered_take_sample(m, static_cast<int8_t>(b), one)) {
                clock.push_back(m.previous_end * m.decimation / kRate);
                read.push_back(one);
            }
        }
        // The decided cell whose end lies nearest the end of the first true cell.
        const double first_end = profile.recording_seconds(tape_start + 1 / 1200.0, data_start);
        size_t at = 0;
        for (size_t i = 0; i < clock.size(); ++i)
            if (std::fabs(clock[i] - first_end) < std::fabs(clock[at] - first_end))
                at = i;
        // Least squares of the error on a constant, sin and cos at f, over the frames but their first and last tenth.
        double sums[3][4] = {};
        std::vector<std::array<double, 2>> errors;
        int wrong = 0;
        const size_t cells = bits.size();
        for (size_t k = cells / 10; k < cells - cells / 10 && at + k < clock.size(); ++k) {
            const double truth = profile.recording_seconds(tape_start + (k + 1) / 1200.0, data_start);
            const double e = clock[at + k] - truth;
            wrong += read[at + k] != bits[k];
            const double w = 2 * 3.14159265358979 * hz * truth;
            const double basis[3] = {1, std::sin(w), std::cos(w)};
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    sums[i][j] += basis[i] * basis[j];
                sums[i][3] += basis[i] * e;
            }
            errors.push_back({truth, e});
        }
        // Solves the 3x3 normal equations.
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j) {
                const double f = sums[j][i] / sums[i][i];
                for (int c = i; c < 4; ++c)
                    sums[j][c] -= f * sums[i][c];
            }
        double coef[3];
        for (int i = 2; i >= 0; --i) {
            double v = sums[i][3];
            for (int j = i + 1; j < 3; ++j)
                v -= sums[i][j] * coef[j];
            coef[i] = v / sums[i][i];
        }
        double square = 0;
        for (const auto& [t, e] : errors)
            square += (e - coef[0]) * (e - coef[0]);
        const double cell = 1 / 1200.0;
        const double excursion = kDepth / (2 * 3.14159265358979 * hz);
        std::printf("%10.1f | %16.3f | %23.3f | %16.4f | %d of %zu\n", hz, excursion / cell,
                    std::hypot(coef[1], coef[2]) / excursion, std::sqrt(square / errors.size()) / cell, wrong,
                    errors.size());
        std::fflush(stdout);
    }
}

void print_rate_header(const char* first_column, const int* rates, size_t count)
{
    std::printf("%s", first_column);
    for (size_t i = 0; i < count; ++i)
        std::printf("| %-*d", kColumnsWidth, rates[i]);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Numbers first (the noise step and the highest level), then the sections.
    std::vector<double> numbers;
    std::vector<std::string> sections;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const double v = std::strtod(argv[i], &end);
        if (end != argv[i] && *end == '\0' && sections.empty())
            numbers.push_back(v);
        else
            sections.push_back(argv[i]);
    }
    const double step = numbers.size() > 0 ? numbers[0] : 0.01;
    const double highest = numbers.size() > 1 ? numbers[1] : 0.50;
    if (!(step > 0)) {
        std::fprintf(stderr, "usage: measure_bench [noise step] [highest noise] [section...]\n");
        return 2;
    }
    const std::vector<Sweep> sweeps = fault_sweeps();
    auto wanted = [&](const std::string& name) {
        return sections.empty() || std::find(sections.begin(), sections.end(), name) != sections.end();
    };
    const std::vector<synth::Block> tape = short_tape();
    const int total = static_cast<int>(tape.size());
    constexpr size_t kSweepCount = sizeof kSweepRates / sizeof kSweepRates[0];

    std::printf(
        "Blocks found intact (of %d) by -l p, -l s, -l f and -l a; tone 0.6 of full scale, sine;\n"
        "noise: Gaussian, standard deviation as a fraction of full scale\n",
        total);
    bool aim_met = true;
    if (wanted("noise")) {
        std::printf("\n");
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
        std::printf("aim (-l f finds 95 %% at N and 1.5 N at every rate): %s\n", aim_met ? "met" : "NOT met");
    }

    if (wanted("effects")) {
        std::printf("\n");
        print_rate_header("without noise                       ", kSweepRates, kSweepCount);
        for (const Effect& e : kEffects) {
            std::printf("%-36s", e.name);
            for (int rate : kSweepRates) {
                synth::SignalOptions o = bench_signal(rate);
                e.apply(o);
                const std::vector<int8_t> samples = render_samples(tape, o);
                Row row;
                for (int m = 0; m < kMeasureCount; ++m)
                    row.found[m] = blocks_found(samples, rate, kMeasures[m], tape);
                print_row(row);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }

    for (const Sweep& sweep : sweeps)
        if (wanted("faults") || wanted(sweep.name))
            run_sweep(tape, sweep);

    if (wanted("loop"))
        loop_response();

    if (wanted("memory")) {
        // A long recording, read from a raw file by the program itself.
        constexpr double kMinutes = 25;
        constexpr int kRate = 44100;
        const std::string raw = scratch_path("measure_bench", "long.raw"),
                          image = scratch_path("measure_bench", "long.uef");
        {
            synth::SignalOptions o = bench_signal(kRate);
            synth::write_raw(raw, synth::render_tape(bench_tape(kMinutes, 3), o), false);
        }
        std::printf("\nPeak memory of the program, %.0f minutes at %d Hz (KiB):", kMinutes, kRate);
        for (const Measure& m : kMeasures) {
            const std::string options = std::string("-f ") + std::to_string(kRate) + " -l " + m.name;
            std::printf(" -l %s %ld", m.name, program_peak_memory_kib(CASSORA_BINARY, {raw}, options, image));
        }
        std::printf("\n");
        std::remove(raw.c_str());
        std::remove(image.c_str());
    }

    if (wanted("speed")) {
        std::printf("\nConversion from memory, one core, M samples a second (-l p, -l s, -l f, -l a)\n");
        print_rate_header("      ", kSpeedRates, sizeof kSpeedRates / sizeof kSpeedRates[0]);
        std::printf("      ");
        for (int rate : kSpeedRates) {
            const std::vector<int8_t> samples = render_samples(tape, bench_signal(rate));
            std::printf("|");
            for (const Measure& m : kMeasures)
                std::printf(" %4.0f", samples_per_second(samples, rate, m) / 1e6);
            std::printf(" ");
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return aim_met ? 0 : 1;
}
