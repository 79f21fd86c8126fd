// Worn tapes and tired decks, rendered to sound and read by the built
// program: speed error, wow and flutter, heads apart, dull recordings, MP3
// and back, dropouts under hiss, and all of a worn tape's faults at once.
// Each row is read with each measure in kMeasures.

#include <gtest/gtest.h>

#include <algorithm>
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

// The measures each row is read with, as command-line words.
const std::vector<std::vector<std::string>> kMeasures = {
    {"-l", "f"},
};

enum class Expect {
    Whole,      // every block, byte for byte, exit 0
    Untouched,  // every block no dropout touches; the files of the others named as incomplete
};

struct Row {
    const char* what;
    int rate;
    std::function<void(synth::SignalOptions&)> fault;
    Expect expect = Expect::Whole;
    int mp3_kbps = 0;  // through lame at this bit rate and back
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
    const std::vector<synth::Dropout> dropouts =
        synth::Dropouts(o.dropout_rate, o.dropout_ms / 1000, o.dropout_db, o.dropout_seed).before(end);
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

// A worn tape: wow and flutter, ten dropouts a minute, and hiss. A dropout this
// deep under this much hiss takes the bits it covers, and the block with them:
// what counts is that no other block is lost with it.
void worn(synth::SignalOptions& o, double ms, double db, double noise, uint64_t seed)
{
    o.wow_depth = 0.015;
    o.flutter_depth = 0.005;
    dropouts(o, ms, db, noise, seed);
}

const Row kRows[] = {
    // Speed error, found from the carrier before each block.
    {"25 % slow at 22050", 22050, [](synth::SignalOptions& o) { o.speed = 0.75; }},
    {"25 % slow at 48000", 48000, [](synth::SignalOptions& o) { o.speed = 0.75; }},
    {"25 % fast at 44100", 44100, [](synth::SignalOptions& o) { o.speed = 1.25; }},
    // Flutter of 3 % at rates from 1 to 20 Hz, where the clock once resonated.
    {"flutter 3 % at 8 Hz", 22050,
     [](synth::SignalOptions& o) {
         o.flutter_depth = 0.03;
         o.flutter_hz = 8;
     }},
    {"flutter 3 % at 12 Hz", 48000,
     [](synth::SignalOptions& o) {
         o.flutter_depth = 0.03;
         o.flutter_hz = 12;
     }},
    {"flutter 3 % at 20 Hz", 44100,
     [](synth::SignalOptions& o) {
         o.flutter_depth = 0.03;
         o.flutter_hz = 20;
     }},
    // Wow of 6 % at 0.5 Hz with flutter of 2 % at 8 Hz.
    {"wow and flutter at 22050", 22050,
     [](synth::SignalOptions& o) {
         o.wow_depth = 0.06;
         o.flutter_depth = 0.02;
     }},
    // Two heads apart, their channels mixed to one.
    {"heads 0.1 ms apart", 44100, [](synth::SignalOptions& o) { o.channel_delay_ms = 0.1; }},
    {"heads 0.2 ms apart", 22050, [](synth::SignalOptions& o) { o.channel_delay_ms = 0.2; }},
    // Dull recordings.
    {"one pole at 400 Hz", 48000, [](synth::SignalOptions& o) { o.pole_hz = 400; }},
    {"second-order low-pass at 1200 Hz", 44100,
     [](synth::SignalOptions& o) {
         o.lowpass_hz = 1200;
         o.lowpass_order = 2;
     }},
    // MP3 at 32 kbit/s and back: lame halves the higher rates.
    {"MP3 at 32 kbit/s from 22050", 22050, [](synth::SignalOptions&) {}, Expect::Whole, 32},
    {"MP3 at 32 kbit/s from 48000", 48000, [](synth::SignalOptions&) {}, Expect::Whole, 32},
    // Dropouts under hiss: the blocks they miss come through.
    {"dropouts of 30 ms at -20 dB under hiss", 44100, [](synth::SignalOptions& o) { dropouts(o, 30, -20, 0.05, 4); },
     Expect::Untouched},
    {"dropouts of 5 ms at -40 dB under hiss", 22050, [](synth::SignalOptions& o) { dropouts(o, 5, -40, 0.05, 8); },
     Expect::Untouched},
    // All of a worn tape's faults at once.
    {"worn, 10 ms at -30 dB, hiss 0.10", 44100, [](synth::SignalOptions& o) { worn(o, 10, -30, 0.10, 7); },
     Expect::Untouched},
    {"worn, 2 ms at -40 dB, hiss 0.15", 48000, [](synth::SignalOptions& o) { worn(o, 2, -40, 0.15, 8); },
     Expect::Untouched},
};

void check_row(const Row& row, const std::vector<std::string>& measure, const TempDir& dir)
{
    SCOPED_TRACE(testing::Message() << row.what << " at " << row.rate << ", " << measure[0] << " " << measure[1]);
    // The dropout rows read more blocks, so that some are hit and some missed.
    const std::vector<synth::Block> tape = row.expect == Expect::Untouched ? tape_of(2, 4) : tape_of(2, 2);
    synth::SignalOptions o;
    o.sample_rate = row.rate;
    o.amplitude = 0.6;
    o.first_carrier_cycles = 1200;
    o.gap_seconds = 0.3;
    row.fault(o);
    std::vector<synth::BlockSpan> spans;
    const std::vector<float> wave = synth::render_tape(tape, o, &spans);
    synth::WavOptions wav;
    wav.sample_rate = row.rate;
    std::string input = dir.path("t.wav");
    ASSERT_TRUE(synth::write_wav(input, wave, wav));
    if (row.mp3_kbps) {
        const std::string mp3 = dir.path("t.mp3");
        input = dir.path("back.wav");
        ASSERT_EQ(run_shell("lame --quiet -b " + std::to_string(row.mp3_kbps) + " " + shell_quote(dir.path("t.wav")) +
                            " " + shell_quote(mp3) + " && lame --quiet --decode " + shell_quote(mp3) + " " +
                            shell_quote(input)),
                  0)
            << "lame is needed (tools/install-deps test installs it)";
    }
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

    switch (row.expect) {
    case Expect::Whole: {
        EXPECT_EQ(run.exit_code, 0) << run.err;
        std::vector<std::vector<uint8_t>> want;
        for (const synth::Block& b : tape)
            want.push_back(b.bytes);
        EXPECT_EQ(written, want);
        break;
    }
    case Expect::Untouched: {
        const std::vector<bool> touched = touched_blocks(o, spans);
        bool lost = false;
        for (size_t i = 0; i < tape.size(); ++i) {
            const bool got = found.count({tape[i].name, tape[i].number}) > 0;
            if (!touched[i]) {
                EXPECT_TRUE(got) << tape[i].name << " " << tape[i].number << " missed no dropout";
            }
            // A block lost names its file in the closing report, as incomplete.
            if (!got) {
                lost = true;
                EXPECT_NE(run.err.find("  " + tape[i].name + ": "), std::string::npos) << run.err;
            }
        }
        EXPECT_EQ(run.exit_code, lost ? 7 : 0) << run.err;
        // Some blocks escape every dropout, so that the check above means something.
        EXPECT_NE(std::count(touched.begin(), touched.end(), false), 0);
        break;
    }
    }
}

TEST(WornTape, EachFaultThroughTheProgram)
{
    TempDir dir;
    for (const Row& row : kRows) {
#ifdef _WIN32
        if (row.mp3_kbps)
            continue;  // lame is a Linux tool here; the Windows build decides bits as the Linux one does
#endif
        for (const std::vector<std::string>& measure : kMeasures)
            check_row(row, measure, dir);
    }
}

}  // namespace
