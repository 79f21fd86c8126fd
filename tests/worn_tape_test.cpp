// Worn tapes and tired decks, rendered to sound in this process and read by
// the built program: speed error, wow and flutter, heads apart, dull
// recordings, MP3 and back, dropouts under hiss, hiss over long gaps, and a
// worn tape's faults all at once; and the faults that every measure at once
// must read whole, never reading less than the best measure alone. The full
// sweeps, to where each measure breaks, are measure_bench's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "synth/dropouts.h"
#include "synth/render_tape.h"
#include "synth/wav_writer.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

// The measures a row is read with, as command-line words: none is the default, every measure at once.
using Measure = std::vector<std::string>;
const Measure kFiltered = {"-l", "f"};
const Measure kDefault = {};
const Measure kPeak = {"-l", "p"};
const Measure kSign = {"-l", "s"};

enum class Expect {
    Whole,      // every block, byte for byte, exit 0
    Untouched,  // every block no dropout touches; the files of the others named as incomplete
    Most,       // at least 95 % of the blocks; the files of the others named as incomplete
};

struct Row {
    const char* what;
    int rate;
    std::function<void(synth::SignalOptions&)> fault;
    std::vector<Measure> measures = {kFiltered, kDefault};  // each held to expect
    Expect expect = Expect::Whole;
    int mp3_kbps = 0;  // through lame at this bit rate and back
    int files = 2, blocks = 2;
    int wav_bits = 16;
    // Measures read alone only to be compared: the default must find no fewer blocks than the best of them.
    std::vector<Measure> compared = {};
};

// Files of blocks of 256 seeded bytes.
std::vector<synth::Block> tape_of(int files, int blocks)
{
    std::vector<synth::TapeFile> all;
    uint32_t seed = 99;
    for (int f = 0; f < files; ++f) {
        synth::TapeFile file{"WORN" + std::to_string(f), 0x1900, 0x8023, std::vector<uint8_t>(256 * blocks)};
        for (uint8_t& b : file.data) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
        all.push_back(file);
    }
    return synth::layout_tape(all);
}

// The blocks that the progress lines say were found whole: name and number.
std::set<std::pair<std::string, int>> found_blocks(const std::string& out)
{
    std::set<std::pair<std::string, int>> found;
    for (const std::string& line : split_lines(out)) {
        if (line.rfind("Found : ", 0) != 0)
            continue;
        std::istringstream words(line.substr(8));
        std::string name;
        int number = -1;
        words >> name >> std::hex >> number;
        found.insert({name, number});
    }
    return found;
}

// Blocks whose span a dropout (with its edges) touches.
std::vector<bool> touched_blocks(const synth::SignalOptions& o, const std::vector<synth::BlockSpan>& spans)
{
    // Only those up to the last block's end: a later bound would list years of them.
    const double end = spans.empty() ? 0 : spans.back().end + 1;
    const std::vector<synth::Dropout> dropouts = synth::dropouts_of(o).before(end);
    std::vector<bool> touched;
    for (const synth::BlockSpan& span : spans) {
        touched.push_back(std::any_of(dropouts.begin(), dropouts.end(), [&](const synth::Dropout& d) {
            return d.start - synth::kDropoutEdgeSeconds < span.end &&
                   d.start + d.length + synth::kDropoutEdgeSeconds > span.start;
        }));
    }
    return touched;
}

void dropouts(synth::SignalOptions& o, double ms, double db, double noise, uint64_t seed)
{
    o.dropout_rate = 10;
    o.dropout_ms = ms;
    o.dropout_db = db;
    o.dropout_seed = seed;
    o.noise = noise;
}

// A worn tape: wow and flutter, ten short, partial dropouts a minute (2 to 10
// ms long, 10 to 20 dB deep), and hiss of the given volume: white noise even
// between -volume and volume, as sox's whitenoise gives.
void worn(synth::SignalOptions& o, double volume, uint64_t seed)
{
    o.wow_depth = 0.015;
    o.flutter_depth = 0.005;
    dropouts(o, 2, -20, volume / std::sqrt(3.0), seed);
    o.dropout_ms_to = 10;
    o.dropout_db_to = -10;
}

// Every measure alone, to compare every measure at once with.
const std::vector<Measure> kAlone = {kPeak, kSign, kFiltered};

const Row kRows[] = {
    // Speed error, found from the carrier before each block.
    {"25 % slow", 22050, [](synth::SignalOptions& o) { o.speed = 0.75; }},
    {"25 % fast", 48000, [](synth::SignalOptions& o) { o.speed = 1.25; }},
    // Flutter of 3 % from 1 to 20 Hz, where the clock once resonated.
    {"flutter 3 % at 1 Hz", 44100,
     [](synth::SignalOptions& o) {
         o.flutter_depth = 0.03;
         o.flutter_hz = 1;
     }},
    {"flutter 3 % at 8 Hz", 22050,
     [](synth::SignalOptions& o) {
         o.flutter_depth = 0.03;
         o.flutter_hz = 8;
     }},
    {"flutter 3 % at 20 Hz", 48000,
     [](synth::SignalOptions& o) {
         o.flutter_depth = 0.03;
         o.flutter_hz = 20;
     }},
    // Wow of 6 % at 0.5 Hz with flutter of 2 % at 8 Hz.
    {"wow and flutter", 44100,
     [](synth::SignalOptions& o) {
         o.wow_depth = 0.06;
         o.flutter_depth = 0.02;
     }},
    // Two heads apart, their channels mixed to one.
    {"heads 0.1 ms apart", 48000, [](synth::SignalOptions& o) { o.channel_delay_ms = 0.1; }},
    {"heads 0.2 ms apart", 22050, [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; }},
    // There the high tone comes through mostly at the changes of tone, and
    // once steered the clock of -l f off in a block or two of forty.
    {"heads 0.2 ms apart",
     44100,
     [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; },
     {kFiltered, kDefault},
     Expect::Whole,
     0,
     5,
     8},
    {"heads 0.2 ms apart",
     48000,
     [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; },
     {kFiltered, kDefault},
     Expect::Whole,
     0,
     5,
     8},
    // Far enough apart to turn the high tone over against the low.
    {"heads 0.3 ms apart", 22050, [](synth::SignalOptions& o) { o.channel_delay_ms = 0.3; }},
    // Dull recordings: the low-pass at 900 Hz brings the low tone out 11 dB above the high one.
    {"one pole at 400 Hz", 44100, [](synth::SignalOptions& o) { o.pole_hz = 400; }},
    {"low-pass at 900 Hz", 48000,
     [](synth::SignalOptions& o) {
         o.lowpass_hz = 900;
         o.lowpass_order = 2;
     }},
    // MP3 at 48 kbit/s and back (lame halves the higher rates); at 32 kbit/s a few blocks in a hundred are lost.
    {"MP3 at 48 kbit/s", 22050, [](synth::SignalOptions&) {}, {kFiltered, kDefault}, Expect::Whole, 48},
    {"MP3 at 48 kbit/s", 48000, [](synth::SignalOptions&) {}, {kFiltered, kDefault}, Expect::Whole, 48},
    // At 32 kbit/s the codec destroys a bit here and there, which no measure
    // reads right; every measure at once repairs those blocks by vote.
    {"MP3 at 32 kbit/s", 22050, [](synth::SignalOptions&) {}, {kDefault}, Expect::Whole, 32, 5, 8},
    {"MP3 at 32 kbit/s", 44100, [](synth::SignalOptions&) {}, {kDefault}, Expect::Whole, 32, 5, 8},
    {"MP3 at 32 kbit/s", 48000, [](synth::SignalOptions&) {}, {kDefault}, Expect::Whole, 32, 5, 8},
    // Deep dropouts under hiss: the blocks they miss come through.
    {"dropouts of 30 ms at -20 dB under hiss",
     44100,
     [](synth::SignalOptions& o) { dropouts(o, 30, -20, 0.05, 4); },
     {kFiltered, kDefault},
     Expect::Untouched,
     0,
     2,
     4},
    {"dropouts of 5 ms at -40 dB under hiss",
     22050,
     [](synth::SignalOptions& o) { dropouts(o, 5, -40, 0.05, 8); },
     {kFiltered, kDefault},
     Expect::Untouched,
     0,
     2,
     4},
    {"dropouts of 2 ms at -30 dB under hiss",
     48000,
     [](synth::SignalOptions& o) { dropouts(o, 2, -30, 0.05, 5); },
     {kFiltered, kDefault},
     Expect::Untouched,
     0,
     2,
     4},
    // Hiss over long gaps between files: searches for a carrier's speed in the
    // hiss of a gap once walked the clock of -l f off, and files were lost.
    {"hiss of 0.08 over gaps of 2 s",
     48000,
     [](synth::SignalOptions& o) {
         o.noise = 0.08;
         o.seed = 3;
         o.gap_seconds = 2;
     },
     {kFiltered, kDefault},
     Expect::Whole,
     0,
     3,
     2},
    // All of a worn tape's faults at once.
    {"worn, hiss 0.10",
     44100,
     [](synth::SignalOptions& o) { worn(o, 0.10, 7); },
     {kFiltered, kDefault},
     Expect::Most,
     0,
     4,
     10},
    {"worn, hiss 0.15",
     48000,
     [](synth::SignalOptions& o) { worn(o, 0.15, 8); },
     {kFiltered, kDefault},
     Expect::Most,
     0,
     4,
     10},
    {"worn, hiss 0.10",
     22050,
     [](synth::SignalOptions& o) { worn(o, 0.10, 9); },
     {kFiltered, kDefault},
     Expect::Most,
     0,
     4,
     10},

    // Faults that every measure at once reads whole.
    // 8 bits at -6 dBFS with one step of noise, as every live capture records.
    {"8 bits with a step of noise",
     22050,
     [](synth::SignalOptions& o) {
         o.amplitude = 0.5;
         o.noise = 1.0 / 128;
     },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     8,
     kAlone},
    {"level changing by 10 %, band-limited",
     44100,
     [](synth::SignalOptions& o) {
         o.fade_depth = 0.1;
         o.fade_hz = 2;
         o.lowpass_hz = 3000;
     },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     16,
     kAlone},
    {"offset drifting slowly",
     48000,
     [](synth::SignalOptions& o) {
         o.amplitude = 0.5;
         o.drift = 0.3;
     },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     16,
     kAlone},
    {"second harmonic of 10 %",
     22050,
     [](synth::SignalOptions& o) { o.second_harmonic = 0.1; },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     16,
     kAlone},
    {"heads 0.2 ms apart, each measure",
     44100,
     [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     16,
     kAlone},
    {"low-pass at 900 Hz, each measure",
     22050,
     [](synth::SignalOptions& o) {
         o.lowpass_hz = 900;
         o.lowpass_order = 2;
     },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     16,
     kAlone},
    {"6 % slow",
     48000,
     [](synth::SignalOptions& o) { o.speed = 0.94; },
     {kDefault},
     Expect::Whole,
     0,
     2,
     2,
     16,
     kAlone},
};

std::string words(const Measure& measure)
{
    return measure.empty() ? "the default" : measure[0] + " " + measure[1];
}

// The recording of a row, as a file the program reads; empty when it cannot be made.
std::string record(const Row& row, const std::vector<synth::Block>& tape, synth::SignalOptions& o,
                   std::vector<synth::BlockSpan>& spans, const TempDir& dir)
{
    o.sample_rate = row.rate;
    o.amplitude = 0.6;
    o.phase_degrees = 180;  // cycles from one downward crossing to the next: the peak and sign measures read it
    o.first_carrier_cycles = 1200;
    o.gap_seconds = 0.3;
    row.fault(o);
    const std::vector<float> wave = synth::render_tape(tape, o, &spans);
    synth::WavOptions wav;
    wav.sample_rate = row.rate;
    wav.bits = row.wav_bits;
    const std::string input = dir.path("t.wav");
    if (!synth::write_wav(input, wave, wav))
        return "";
    if (!row.mp3_kbps)
        return input;
    const std::string mp3 = dir.path("t.mp3"), back = dir.path("back.wav");
    if (run_shell("lame --quiet -b " + std::to_string(row.mp3_kbps) + " " + shell_quote(input) + " " +
                  shell_quote(mp3) + " && lame --quiet --decode " + shell_quote(mp3) + " " + shell_quote(back)) != 0)
        return "";
    return back;
}

// Reads the recording with a measure alone; the blocks found.
size_t count_reading(const Measure& measure, const std::string& input, const TempDir& dir)
{
    const std::string image = dir.path("alone.uef");
    std::vector<std::string> args{"-i", input, "-o", image};
    args.insert(args.end(), measure.begin(), measure.end());
    return found_blocks(run_cassora(args).out).size();
}

// Reads the recording with a measure and checks what came through; the blocks found.
size_t check_reading(const Row& row, const Measure& measure, const std::string& input,
                     const std::vector<synth::Block>& tape, const synth::SignalOptions& o,
                     const std::vector<synth::BlockSpan>& spans, const TempDir& dir)
{
    SCOPED_TRACE(words(measure));
    const std::string image = dir.path("out.uef");
    std::remove(image.c_str());
    std::vector<std::string> args{"-i", input, "-o", image};
    args.insert(args.end(), measure.begin(), measure.end());
    const ProgramRun run = run_cassora(args);
    const std::set<std::pair<std::string, int>> found = found_blocks(run.out);

    // Whatever reaches the image is on the tape.
    std::vector<std::vector<uint8_t>> written;
    if (file_exists(image))
        written = image_blocks(image);
    for (const std::vector<uint8_t>& block : written) {
        EXPECT_TRUE(std::any_of(tape.begin(), tape.end(), [&](const synth::Block& b) { return b.bytes == block; }))
            << "a block that is not on the tape";
    }
    // A block lost names its file in the closing report, as incomplete; none read at all is an error.
    if (found.empty()) {
        EXPECT_EQ(run.exit_code, 6) << run.err;
    } else {
        bool lost = false;
        for (const synth::Block& b : tape) {
            if (found.count({b.name, b.number}) == 0) {
                lost = true;
                EXPECT_NE(run.err.find("  " + b.name + ": "), std::string::npos)
                    << b.name << " " << b.number << run.err;
            }
        }
        EXPECT_EQ(run.exit_code, lost ? 7 : 0) << run.err;
    }

    switch (row.expect) {
    case Expect::Whole: {
        std::vector<std::vector<uint8_t>> want;
        for (const synth::Block& b : tape)
            want.push_back(b.bytes);
        EXPECT_TRUE(written == want) << written.size() << " blocks written of " << want.size();
        break;
    }
    case Expect::Untouched: {
        const std::vector<bool> touched = touched_blocks(o, spans);
        for (size_t i = 0; i < tape.size(); ++i) {
            if (!touched[i]) {
                EXPECT_EQ(found.count({tape[i].name, tape[i].number}), 1u)
                    << tape[i].name << " " << tape[i].number << " missed every dropout";
            }
        }
        // Some blocks escape every dropout and some do not, so that the checks above mean something.
        EXPECT_NE(std::count(touched.begin(), touched.end(), false), 0);
        EXPECT_NE(std::count(touched.begin(), touched.end(), true), 0);
        break;
    }
    case Expect::Most:
        EXPECT_GE(found.size() * 100, tape.size() * 95) << found.size() << " of " << tape.size();
        break;
    }
    return found.size();
}

TEST(WornTape, EachFaultThroughTheProgram)
{
    TempDir dir;
    for (const Row& row : kRows) {
        if (row.mp3_kbps && !lame_available())
            continue;  // the Windows build decides bits as the Linux one does
        SCOPED_TRACE(testing::Message() << row.what << " at " << row.rate);
        const std::vector<synth::Block> tape = tape_of(row.files, row.blocks);
        synth::SignalOptions o;
        std::vector<synth::BlockSpan> spans;
        const std::string input = record(row, tape, o, spans, dir);
        ASSERT_FALSE(input.empty()) << "no recording"
                                    << (row.mp3_kbps ? " (lame is needed: tools/install-deps test)" : "");
        size_t best_alone = 0;
        for (const Measure& measure : row.compared)
            best_alone = std::max(best_alone, count_reading(measure, input, dir));
        for (const Measure& measure : row.measures) {
            const size_t found = check_reading(row, measure, input, tape, o, spans, dir);
            if (measure == kDefault) {
                EXPECT_GE(found, best_alone) << "every measure at once read fewer blocks than one alone";
            }
        }
    }
}

}  // namespace
