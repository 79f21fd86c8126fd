// Blocks repaired by vote on worn tapes: measure_bench's rows of wow with
// flutter, dropouts under hiss and the worn combination, at 44100 Hz, from one
// recording and from two and three recordings of the same tape, each damaged
// elsewhere (its own hiss and dropouts, and played from another moment, so
// that wow and flutter fall on other bytes). Each is converted from memory as
// the program converts it with its defaults (every measure, -l a; several
// recordings merged), and every block of the image is checked against the tape.
//
// Usage: repair_bench [SECTION...]
// SECTION: wow, dropouts, worn; none: every section.
//
// Columns: the blocks of the tape; the blocks of the image equal to a tape
// block byte for byte; of those, the ones repaired (named in the report as
// repaired from damaged readings); the blocks written less the repaired ones;
// repaired blocks that equal no tape block of their name and number; and
// blocks written that equal no tape block at all; then the blocks of the tape
// that some recording, read alone, holds whole but the image lacks: kept out
// by the rule of the image (behind a block of their file that no recording
// held whole nor repair made, or, from one recording, behind any such block,
// as a single pass waits for it), and the rest, lost. Repaired-wrong, not on
// tape and lost must be 0: the bench says so loudly and exits with 1 when
// they are not.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_tape.h"
#include "driver/recording_reader.h"
#include "sources/memory_source.h"
#include "tape/block_checks.h"
#include "tape/pass_blocks.h"

namespace {

constexpr int kRate = 44100;
constexpr int kMostRecordings = 3;
// A recording after the first starts this much later into its lead-in, so
// that the wow and flutter, which run in the recording's time, meet the tape
// at another phase, as on a second playback.
constexpr double kLaterStartSeconds = 0.23;

// A worn-tape row: its label and how it sets the signal.
struct Row {
    std::string label;
    std::function<void(synth::SignalOptions&)> apply;
};

struct Section {
    const char* name;
    const char* title;
    std::vector<Row> rows;
};

std::vector<Section> sections()
{
    std::vector<Section> all;
    Section wow{"wow", "wow at 0.5 Hz with flutter of 2 % at 8 Hz", {}};
    for (int percent : {2, 4, 6, 8, 10, 12, 15}) {
        char label[64];
        std::snprintf(label, sizeof label, "wow %d %%, flutter 2 %%", percent);
        wow.rows.push_back({label, [=](synth::SignalOptions& o) { set_wow_flutter(o, 0.02, 8, percent / 100.0); }});
    }
    all.push_back(wow);

    Section drops{"dropouts", "dropouts, 10 a minute, under hiss of 0.05", {}};
    for (double db : {-20.0, -30.0, -40.0}) {
        for (double ms : {2.0, 5.0, 10.0, 20.0, 30.0}) {
            char label[64];
            std::snprintf(label, sizeof label, "%g ms at %g dB", ms, db);
            drops.rows.push_back({label, [=](synth::SignalOptions& o) { set_dropouts(o, ms, db, 0.05); }});
        }
    }
    all.push_back(drops);

    Section worn{"worn", "worn: wow 1.5 % and flutter 0.5 %, 10 dropouts a minute of 2-10 ms, -20 to -10 dB", {}};
    for (double volume : {0.10, 0.15, 0.20, 0.25}) {
        char label[64];
        std::snprintf(label, sizeof label, "hiss of volume %.2f", volume);
        worn.rows.push_back({label, [=](synth::SignalOptions& o) { set_worn(o, volume); }});
    }
    all.push_back(worn);
    return all;
}

// Recording number take (from 0) of the tape with a row's faults: its own noise and dropouts, and a later start.
std::vector<int8_t> recording(const std::vector<synth::Block>& tape, const Row& row, int take)
{
    synth::SignalOptions o = bench_signal(kRate);
    row.apply(o);
    o.seed += static_cast<uint64_t>(take);
    o.dropout_seed += static_cast<uint64_t>(take);
    o.lead_silence_seconds += take * kLaterStartSeconds;
    return render_samples(tape, o);
}

struct Figures {
    bool converted = false;
    int tape = 0;
    int equal = 0;           // blocks of the image equal to a tape block
    int repaired = 0;        // of those, repaired
    int written = 0;         // blocks written
    int reported = 0;        // blocks the report names as repaired
    int repaired_wrong = 0;  // of those, not the tape's block of their name and number
    int not_on_tape = 0;     // blocks of the image equal to no tape block
    int kept_out = 0;        // tape blocks some recording held whole, left out behind a block none held
    int lost = 0;            // tape blocks some recording held whole, left out otherwise
};

// The index of the tape block equal to bytes, or -1.
int tape_index(const std::vector<synth::Block>& tape, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < tape.size(); ++i)
        if (tape[i].bytes == bytes)
            return static_cast<int>(i);
    return -1;
}

// Per tape block: the recording, read alone with the program's defaults, holds it whole.
std::vector<bool> read_whole(const std::vector<synth::Block>& tape, const std::vector<int8_t>& samples)
{
    MemorySource source;
    source.set_samples(samples.data(), samples.size(), kRate);
    source.open(nullptr);
    const Settings settings;
    RecordingReader reader(settings, kRate);
    BlockTable table;
    PassBlocks pass;
    reader.read(source, nullptr, [&](const TapePlace& place) { record_block(pass, table, place); });
    std::vector<bool> whole(tape.size(), false);
    for (const TapeSlot& slot : pass.slots) {
        const int index = slot_is_whole(slot) ? tape_index(tape, slot.bytes) : -1;
        if (index >= 0)
            whole[static_cast<size_t>(index)] = true;
    }
    return whole;
}

// Counts the tape blocks held whole (any of held) that the image (in_image) lacks into f: kept out behind a
// block that neither holds (in its file; from one recording, anywhere before it), or lost.
void count_left_out(const std::vector<synth::Block>& tape, const std::vector<bool>& held,
                    const std::vector<bool>& in_image, bool merged, Figures& f)
{
    bool gap = false;  // a block before, in the same file when merged, that neither holds
    for (size_t i = 0; i < tape.size(); ++i) {
        if (merged && tape[i].number == 0)
            gap = false;
        if (!in_image[i] && held[i])
            (gap ? f.kept_out : f.lost) += 1;
        gap = gap || (!in_image[i] && !held[i]);
    }
}

// The tape's block of a name and number, or null.
const synth::Block* tape_block(const std::vector<synth::Block>& tape, const std::string& name, int number)
{
    for (const synth::Block& b : tape)
        if (b.name == name && b.number == number)
            return &b;
    return nullptr;
}

bool is_block(const std::vector<uint8_t>& bytes, const std::string& name, int number)
{
    const size_t name_length = tape_block_name_length(bytes.data(), bytes.size());
    return std::string(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(name_length)) == name &&
           tape_block_number(bytes.data(), bytes.size(), 1 + name_length) == number;
}

Figures convert_recordings(const std::vector<synth::Block>& tape, const std::vector<const std::vector<int8_t>*>& takes,
                           const std::vector<bool>& held)
{
    static const std::string image_path = scratch_path("repair_bench", "image.uef");
    Settings settings;  // the program's defaults: every measure
    settings.output_name = image_path.c_str();
    FILE* words = std::tmpfile();
    const ConversionResult result = convert_from_memory(takes, kRate, settings, words, words);
    std::fclose(words);

    Figures f;
    f.tape = static_cast<int>(tape.size());
    std::vector<std::vector<uint8_t>> image;
    f.converted = result.status == ConversionStatus::kConverted && read_image_blocks(image_path, image);
    std::remove(image_path.c_str());
    f.written = static_cast<int>(result.blocks_written);
    f.reported = static_cast<int>(result.report.repaired.size());
    std::vector<bool> in_image(tape.size(), false);
    for (const std::vector<uint8_t>& block : image) {
        const int index = tape_index(tape, block);
        f.equal += index >= 0;
        f.not_on_tape += index < 0;
        if (index >= 0)
            in_image[static_cast<size_t>(index)] = true;
    }
    count_left_out(tape, held, in_image, takes.size() > 1, f);
    for (const RepairedBlock& r : result.report.repaired) {
        // Right only when every block of the image of its name and number is the tape's.
        const synth::Block* truth = tape_block(tape, r.name, r.number);
        int copies = 0;
        bool right = truth != nullptr;
        for (const std::vector<uint8_t>& block : image) {
            if (!is_block(block, r.name, r.number))
                continue;
            ++copies;
            right = right && block == truth->bytes;
        }
        right = right && copies > 0;
        f.repaired += right;
        f.repaired_wrong += !right;
    }
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> wanted(argv + 1, argv + argc);
    const std::vector<synth::Block> tape = short_tape();
    std::printf(
        "Blocks repaired by vote, %d Hz, every measure (-l a); a tape of 5 files of 8 blocks;\n"
        "several recordings: each with its own hiss and dropouts, started %.2f s later than the one before\n",
        kRate, kLaterStartSeconds);
    bool sound = true;
    for (const Section& section : sections()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), section.name) == wanted.end())
            continue;
        std::printf("\n%s\n", section.title);
        std::printf("%-24s %4s | %4s | %12s | %8s | %13s | %14s | %11s | %8s | %4s\n", "", "recs", "tape",
                    "image = tape", "repaired", "before repair", "repaired WRONG", "not on tape", "kept out", "LOST");
        for (const Row& row : section.rows) {
            std::vector<std::vector<int8_t>> takes;
            for (int take = 0; take < kMostRecordings; ++take)
                takes.push_back(recording(tape, row, take));
            std::vector<bool> held(tape.size(), false);  // by any of the recordings so far
            for (int count = 1; count <= kMostRecordings; ++count) {
                std::vector<const std::vector<int8_t>*> some;
                for (int take = 0; take < count; ++take)
                    some.push_back(&takes[static_cast<size_t>(take)]);
                const std::vector<bool> whole = read_whole(tape, takes[static_cast<size_t>(count) - 1]);
                for (size_t i = 0; i < held.size(); ++i)
                    held[i] = held[i] || whole[i];
                const Figures f = convert_recordings(tape, some, held);
                std::printf("%-24s %4d | %4d | %12d | %8d | %13d | %14d | %11d | %8d | %4d",
                            count == 1 ? row.label.c_str() : "", count, f.tape, f.equal, f.repaired,
                            f.written - f.reported, f.repaired_wrong, f.not_on_tape, f.kept_out, f.lost);
                if (!f.converted)
                    std::printf("  (the conversion did not finish, or left no image)");
                if (f.repaired_wrong > 0 || f.not_on_tape > 0) {
                    std::printf("  <<< WRONG BLOCKS IN THE IMAGE");
                    sound = false;
                }
                if (f.lost > 0) {
                    std::printf("  <<< BLOCKS HELD WHOLE LOST");
                    sound = false;
                }
                std::printf("\n");
                std::fflush(stdout);
            }
        }
    }
    std::printf("\nrepaired blocks that are wrong, blocks not on the tape, and blocks lost: %s\n",
                sound ? "none" : "SOME (see <<<)");
    return sound ? 0 : 1;
}
