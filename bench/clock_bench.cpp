// Where the filtered measure's bit clock stands against the true cell
// boundaries of a synthesised tape, and how many cells it misreads, for the
// faults that move or blur those boundaries: heads apart, dull recordings,
// distortion, hiss. Blocks found (measure_bench) say whether a measure
// reads a tape; this says why it does not, cell by cell.
//
// Usage: clock_bench                      every row of the table below
//        clock_bench [OPTION...]          one tape, drawn as tapesynth's signal
//                                         options say (--rate, --azimuth, --lowpass,
//                                         --noise, --wow, ...)
//
// A tape is a long carrier, then 8 blocks of 256 random bytes, each after
// 300 cells of carrier. A cell is misread when the measure's cell (the window
// of one cell that ends where the clock put the cell's end) whose middle lies
// in it reads the other bit; the clock's offset is where that cell ends
// less where the true cell does, in cells, a true boundary being midway
// between where the two heads pass it. The offsets are told apart by the two
// cells' bits (a 0 after a 1 is "10"): a clock misled by one tone's changes
// shows it there.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder/filtered_measure.h"
#include "synth/cli_options.h"
#include "synth/renderer.h"

namespace {

constexpr int kBlocks = 8;
constexpr int kBlockBytes = 256;
constexpr int kLeadCycles = 3600;   // of carrier before the first block
constexpr int kCarrierCells = 300;  // before every other block, after the last
constexpr double kCellSeconds = 1.0 / 1200;

struct Tape {
    std::vector<float> samples;
    std::vector<double> starts;  // of each cell, in seconds; one more, where the last ends
    std::vector<bool> bits;
    double first_block = 0;  // in seconds
};

Tape draw(const synth::SignalOptions& o, uint32_t bytes_seed)
{
    synth::Renderer r(o);
    Tape t;
    std::mt19937 random(bytes_seed);
    auto bit = [&](bool one) {
        t.starts.push_back(r.seconds());
        t.bits.push_back(one);
        r.bit(one);
    };
    r.silence(0.1);
    r.carrier(kLeadCycles);
    t.first_block = r.seconds();
    for (int block = 0; block < kBlocks; ++block) {
        if (block > 0)
            for (int i = 0; i < kCarrierCells; ++i)
                bit(true);
        for (int i = 0; i < kBlockBytes; ++i) {
            const unsigned byte = random() & 0xFF;
            bit(false);
            for (int b = 0; b < 8; ++b)
                bit((byte >> b) & 1);
            bit(true);
        }
    }
    t.starts.push_back(r.seconds());
    r.carrier(2 * kCarrierCells);
    r.silence(0.1);
    t.samples = r.take();
    return t;
}

struct Result {
    int cells = 0, misread = 0;
    double offset[4] = {};  // by kind: the bit before, then the cell's own
    int counted[4] = {};
};

Result measure(const Tape& t, int rate, double delay_ms)
{
    FilteredMeasure m;
    filtered_measure_set_up(m, rate);
    // The decimator's three stages delay the signal by half their span each.
    const double delay = 1.5 * (m.decimation - 1) / m.decimation;
    const double internal_rate = static_cast<double>(rate) / m.decimation;
    const double heads = delay_ms / 1000 / 2;
    Result r;
    size_t at = 0;
    for (float sample : t.samples) {
        const long level = std::lround(sample * 127);
        bool one = false;
        if (!filtered_take_sample(m, static_cast<int8_t>(std::clamp(level, -128L, 127L)), one))
            continue;
        const double end = filtered_last_cell_end(m);
        // The cell read is the window of one cell that ends there.
        const double middle = (end - m.period / 2 - delay) / internal_rate - heads;
        if (middle < t.first_block || middle >= t.starts.back())
            continue;
        while (t.starts[at + 1] <= middle)
            ++at;
        const int kind = (at > 0 && t.bits[at - 1] ? 2 : 0) + (t.bits[at] ? 1 : 0);
        r.offset[kind] += ((end - delay) / internal_rate - heads - t.starts[at + 1]) / kCellSeconds;
        ++r.counted[kind];
        ++r.cells;
        r.misread += one != t.bits[at];
    }
    return r;
}

void print(const char* label, int rate, const Result& r)
{
    std::printf("%-28s %6d | %6d %7d |", label, rate, r.cells, r.misread);
    for (int kind = 0; kind < 4; ++kind) {
        if (r.counted[kind] > 0)
            std::printf(" %+6.3f", r.offset[kind] / r.counted[kind]);
        else
            std::printf("      -");
    }
    std::printf("\n");
}

void header()
{
    std::printf("%-28s %6s | %6s %7s | %6s %6s %6s %6s\n", "tape", "rate", "cells", "misread", "00", "01", "10", "11");
}

// A row of the table: a fault, and the label it is printed with.
struct Row {
    const char* label;
    void (*fault)(synth::SignalOptions&);
};
const Row kRows[] = {
    {"clean", [](synth::SignalOptions&) {}},
    {"heads 0.2 ms apart", [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; }},    // high tone all but gone
    {"heads 0.25 ms apart", [](synth::SignalOptions& o) { o.channel_delay_ms = 0.25; }},  // high tone turned over
    {"heads 0.3 ms apart", [](synth::SignalOptions& o) { o.channel_delay_ms = 0.3; }},    // and louder than the low
    {"low-pass 900 Hz, 2nd order",
     [](synth::SignalOptions& o) {
         o.lowpass_hz = 900;
         o.lowpass_order = 2;
     }},
    {"low-pass 400 Hz, 2nd order",
     [](synth::SignalOptions& o) {
         o.lowpass_hz = 400;
         o.lowpass_order = 2;
     }},  // the low tone rings into the next cell, 12 dB above the high
    {"one pole at 400 Hz", [](synth::SignalOptions& o) { o.pole_hz = 400; }},
    {"turned over", [](synth::SignalOptions& o) { o.invert = true; }},
    {"turned over, hiss 0.45",
     [](synth::SignalOptions& o) {
         o.invert = true;
         o.noise = 0.45;
     }},
    {"second harmonic 50 %", [](synth::SignalOptions& o) { o.second_harmonic = 0.5; }},
    {"hiss 0.45", [](synth::SignalOptions& o) { o.noise = 0.45; }},
};
constexpr int kRates[] = {22050, 44100, 48000};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        header();
        for (const Row& row : kRows) {
            for (int rate : kRates) {
                synth::SignalOptions o;
                o.sample_rate = rate;
                row.fault(o);
                print(row.label, rate, measure(draw(o, 7), rate, o.channel_delay_ms));
            }
        }
        return 0;
    }
    // tapesynth's own parser, which wants a tape file: this bench draws its own.
    std::vector<std::string> args(argv + 1, argv + argc);
    args.insert(args.end(), {"--list", "clock:text=-"});
    const synth::ParseResult parsed = synth::parse_command_line(args);
    if (!parsed.options) {
        std::fprintf(stderr, "clock_bench: %s\n",
                     parsed.help ? "usage: clock_bench [tapesynth's signal options]" : parsed.error.c_str());
        return parsed.help ? 0 : 2;
    }
    const synth::SignalOptions& o = parsed.options->signal;
    try {
        const Tape tape = draw(o, 7);
        header();
        print("tape", o.sample_rate, measure(tape, o.sample_rate, o.channel_delay_ms));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "clock_bench: %s\n", e.what());
        return 2;
    }
    return 0;
}
