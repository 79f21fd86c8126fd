// The map of a run (-m), through the built program: every block drawn with
// its state and tooltip where the report places it, a label track per
// recording, the map after a run that wrote no image, names that are refused,
// and names from the tape made safe for XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tests/map_drawn.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using Blocks = std::vector<synth::Block>;

std::vector<uint8_t> raw_of(const Blocks& blocks)
{
    return TestTape{blocks, small_tape().signal}.raw();
}

// GAME 00, 01, 01 again, 02 damaged and 02 again; INTRO 00, 02 (01 left out).
Blocks tape_of_states()
{
    const Blocks files = synth::layout_tape(
        {{"GAME", 0x1900, 0x1900, stepped_data(600, 7)}, {"INTRO", 0x1900, 0x1900, stepped_data(600, 11)}});
    Blocks tape = {files[0], files[1], files[1], files[2], files[2], files[3], files[5]};
    tape[3].bytes.at(40) ^= 0x10;
    return tape;
}

// Converts the recordings into out.uef with the map named map.
ProgramRun convert(TempDir& dir, const std::vector<Blocks>& recordings, const std::string& map)
{
    std::vector<std::string> args;
    for (size_t i = 0; i < recordings.size(); ++i)
        args.insert(args.end(), {"-i", dir.write("r" + std::to_string(i + 1) + ".raw", raw_of(recordings[i]))});
    args.insert(args.end(), {"-o", dir.path("out.uef"), "-m", dir.path(map)});
    return run_cassora(args);
}

struct States {
    const char* what;
    Blocks tape;
    int exit_code;
    const char* title;
    size_t written, skipped, damaged, missing;
};
CASSORA_PRINT_ROW_AS_WHAT(States)

class MapStates : public testing::TestWithParam<States> {};

TEST_P(MapStates, EveryBlockIsDrawnInItsStateWhereTheReportPlacesIt)
{
    const States& row = GetParam();
    TempDir dir;
    const ProgramRun run = convert(dir, {row.tape}, "map.svg");
    ASSERT_EQ(run.exit_code, row.exit_code) << run.err;
    EXPECT_NE(run.err.find("Map of the recording: " + dir.path("map.svg") + "\n"), std::string::npos) << run.err;
    const std::string svg = read_text(dir.path("map.svg"));
    EXPECT_TRUE(xml_well_formed(dir.path("map.svg")));
    EXPECT_NE(svg.find(std::string("<title>Map of r1.raw into out.uef: ") + row.title + "</title>"), std::string::npos)
        << svg.substr(0, 400);

    const std::vector<DrawnBlock> blocks = drawn_blocks(svg);
    EXPECT_EQ(in_state(blocks, "written").size(), row.written);
    EXPECT_EQ(in_state(blocks, "skipped").size(), row.skipped);
    EXPECT_EQ(in_state(blocks, "damaged").size(), row.damaged);
    EXPECT_EQ(in_state(blocks, "missing").size(), row.missing);
    EXPECT_EQ(in_state(blocks, "repaired").size(), 0u);

    // Each damaged block the report places, and each stretch it gives, is drawn there.
    std::vector<std::string> damaged_at = places_after(run.err, "damaged block at ");
    for (const std::string& at : places_after(run.err, "damaged blocks at "))
        damaged_at.push_back(at);
    const std::vector<std::string> after = places_after(run.err, ", between ");
    const std::vector<std::string> before =
        places_after(run.err, ", between " + (after.empty() ? "" : after[0]) + " and ");
    EXPECT_EQ(damaged_at.size() + after.size(), 1u) << run.err;
    for (const std::string& at : damaged_at) {
        bool drawn = false;
        for (const DrawnBlock& b : in_state(blocks, "damaged"))
            drawn = drawn || b.tooltip.find("\n" + at + " to ") != std::string::npos;
        EXPECT_TRUE(drawn) << at;
    }
    if (!after.empty()) {
        ASSERT_EQ(before.size(), 1u) << run.err;
        bool drawn = false;
        for (const DrawnBlock& b : in_state(blocks, "missing"))
            drawn = drawn || b.tooltip.find(" missing: between " + after[0] + " and " + before[0]) != std::string::npos;
        EXPECT_TRUE(drawn) << after[0] << " to " << before[0];
    }

    // One scale for every block: its x is its start in tenths times the pixels a tenth takes.
    const long left = 20;
    ASSERT_FALSE(blocks.empty());
    const auto start_of = [](const DrawnBlock& b) {
        return place_after(b.tooltip, b.state == "missing" ? "between " : "\n");
    };
    const DrawnBlock& last = blocks.back();
    const long scale = (last.x - left) / tenths_of(start_of(last));
    EXPECT_TRUE(scale == 1 || scale == 2 || scale == 5 || scale == 10) << scale;
    for (const DrawnBlock& b : blocks) {
        const std::string start = start_of(b);
        ASSERT_FALSE(start.empty()) << b.tooltip;
        EXPECT_EQ(b.x, left + tenths_of(start) * scale) << b.tooltip;
    }
    for (const DrawnBlock& b : in_state(blocks, "missing")) {
        const std::string end = place_after(b.tooltip, " and ");
        EXPECT_EQ(b.width, (tenths_of(end) - tenths_of(start_of(b))) * scale) << b.tooltip;
    }
}

Blocks small_tape_damaged()
{
    Blocks tape = small_tape().blocks;
    tape[1].bytes.at(40) ^= 0x10;
    return tape;
}

INSTANTIATE_TEST_SUITE_P(Tapes, MapStates,
                         testing::Values(
                             // GAME 01 read again and GAME 02 read whole after its damaged reading; INTRO 01
                             // missing, INTRO 02 written after it.
                             States{"missing", tape_of_states(), 7, "2 files; incomplete: INTRO", 5, 1, 1, 1},
                             // FAULT 01 damaged, and NEXT written after it.
                             States{"damaged", small_tape_damaged(), 7, "2 files; incomplete: FAULT", 2, 0, 1, 0}));

TEST(Map, TheExampleMapIsWhatTheProgramDrawsToday)
{
    // Only the names' last parts reach the map: the folders do not matter, nor the platform.
    TempDir dir;
    const ProgramRun run = run_cassora({"-i", std::string(CASSORA_SOURCE_DIR) + "/examples/tape.wav", "-o",
                                        dir.path("tape.uef"), "-m", dir.path("tape-map.svg")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(read_text(dir.path("tape-map.svg")),
              read_text(std::string(CASSORA_SOURCE_DIR) + "/examples/tape-map.svg"))
        << "draw it again: build/cassora -i examples/tape.wav -o tape.uef -m examples/tape-map.svg";
}

TEST(Map, LabelsOfASmallRecordingByteForByte)
{
    TempDir dir;
    const ProgramRun run = convert(dir, {small_tape().blocks}, "labels.TXT");
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("Labels of " + dir.path("r1.raw") + ": " + dir.path("labels.TXT") + "\n"), std::string::npos)
        << run.err;
    // A label per file over its blocks, then one per block, by start; times from the samples at 22050 Hz.
    EXPECT_EQ(read_text(dir.path("labels.TXT")),
              "0.361950\t3.575193\tFAULT\n"
              "0.361950\t2.725215\tFAULT 00\n"
              "2.978639\t3.575193\tFAULT 01\n"
              "4.828526\t5.075193\tNEXT\n"
              "4.828526\t5.075193\tNEXT 00\n");
}

TEST(Map, SeveralRecordingsOnePictureAndALabelFileEach)
{
    // FAULT 00 damaged in each recording at another byte: repaired by vote between them.
    Blocks first = small_tape().blocks;
    Blocks second = small_tape().blocks;
    first[0].bytes.at(40) ^= 0x10;
    second[0].bytes.at(90) ^= 0x04;
    {
        TempDir dir;
        const ProgramRun run = convert(dir, {first, second}, "map.html");
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.err.find("Map of the recordings: " + dir.path("map.html") + "\n"), std::string::npos);
        const std::string html = read_text(dir.path("map.html"));
        EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
        EXPECT_NE(html.find("Recording 1 of 2: r1.raw"), std::string::npos);
        EXPECT_NE(html.find("Recording 2 of 2: r2.raw"), std::string::npos);
        const std::vector<DrawnBlock> blocks = drawn_blocks(html);
        ASSERT_EQ(in_state(blocks, "repaired").size(), 2u);  // the damaged reading in each recording
        EXPECT_EQ(in_state(blocks, "written").size(), 4u);   // FAULT 01 and NEXT 00, in each
        EXPECT_NE(in_state(blocks, "repaired")[0].tooltip.find("repaired from "), std::string::npos);
    }
    {
        TempDir dir;
        const ProgramRun run = convert(dir, {first, second}, "map.txt");
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const std::string one = read_text(dir.path("map.txt"));
        const std::string two = read_text(dir.path("map-2.txt"));
        EXPECT_NE(run.err.find("Labels of " + dir.path("r2.raw") + ": " + dir.path("map-2.txt") + "\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(one.find("\tFAULT 00 repaired\n"), std::string::npos) << one;
        EXPECT_NE(two.find("\tFAULT 00 repaired\n"), std::string::npos) << two;
        EXPECT_NE(two.find("\tNEXT 00\n"), std::string::npos) << two;
    }
}

// -m once for each ending: every map is drawn, not only the last named.
TEST(Map, OneMapOfEachEndingAllDrawn)
{
    TempDir dir;
    const std::string recording = dir.write("r1.raw", raw_of(small_tape().blocks));
    const ProgramRun run = run_cassora(
        {"-i", recording, "-o", dir.path("out.uef"), "-m", dir.path("map.html"), "-m", dir.path("map.txt")});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("Map of the recording: " + dir.path("map.html") + "\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Labels of " + recording + ": " + dir.path("map.txt") + "\n"), std::string::npos) << run.err;
    const std::string html = read_text(dir.path("map.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(in_state(drawn_blocks(html), "written").size(), 3u);
    EXPECT_EQ(split_lines(read_text(dir.path("map.txt"))).size(), 5u);  // FAULT and its 2 blocks, NEXT and its block
}

TEST(Map, ARunThatWroteNoImageStillDrawsWhatWasHeard)
{
    // Both of FAULT's blocks damaged: nothing can be written.
    Blocks tape = small_tape().blocks;
    tape[0].bytes.at(40) ^= 0x10;
    tape[1].bytes.at(40) ^= 0x10;
    tape.pop_back();
    TempDir dir;
    const ProgramRun run = convert(dir, {tape}, "map.svg");
    ASSERT_EQ(run.exit_code, 6) << run.err;
    EXPECT_FALSE(file_exists(dir.path("out.uef")));
    const std::string svg = read_text(dir.path("map.svg"));
    EXPECT_TRUE(xml_well_formed(dir.path("map.svg")));
    EXPECT_NE(svg.find("into out.uef: no block read whole, no image</title>"), std::string::npos) << svg;
    EXPECT_EQ(in_state(drawn_blocks(svg), "damaged").size(), 2u);
}

struct Refusal {
    const char* what;
    std::vector<std::string> args;  // "$DIR" names the test's folder
    int exit_code;
    const char* error;  // what the error line says
};
CASSORA_PRINT_ROW_AS_WHAT(Refusal)

class MapRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(MapRefusal, NothingIsWrittenOrReplaced)
{
    const Refusal& row = GetParam();
    TempDir dir;
    // Recordings whose names a map could take.
    const std::vector<uint8_t> recording = raw_of(small_tape().blocks);
    for (const char* name : {"r1.raw", "rec.txt", "map-2.txt"})
        dir.write(name, recording);
    const ProgramRun run = run_cassora(in_dir(row.args, dir.root()));
    EXPECT_EQ(run.exit_code, row.exit_code) << run.err;
    EXPECT_NE(run.err.find(in_dir(row.error, dir.root())), std::string::npos) << run.err;
    for (const char* name : {"r1.raw", "rec.txt", "map-2.txt"})
        EXPECT_EQ(read_file(dir.path(name)), recording) << name;
    for (const char* name : {"out.uef", "out.svg", "map.svg", "map.txt", "map.png"})
        EXPECT_FALSE(file_exists(dir.path(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, MapRefusal,
    testing::Values(
        // The recording, by another path.
        Refusal{"input",
                {"-i", "$DIR/rec.txt", "-o", "$DIR/out.uef", "-m", "$DIR/./rec.txt"},
                4,
                "ERROR : will not write the map $DIR/./rec.txt over the recording $DIR/rec.txt\n"},
        Refusal{"image",
                {"-i", "$DIR/r1.raw", "-o", "$DIR/out.svg", "-m", "$DIR/out.svg"},
                4,
                "ERROR : will not write the map $DIR/out.svg over the image $DIR/out.svg\n"},
        // The second recording's label file would be the second recording.
        Refusal{"second label file",
                {"-i", "$DIR/r1.raw", "-i", "$DIR/map-2.txt", "-o", "$DIR/out.uef", "-m", "$DIR/map.txt"},
                4,
                "ERROR : will not write the map $DIR/map-2.txt over the recording $DIR/map-2.txt\n"},
        Refusal{"extension",
                {"-i", "$DIR/r1.raw", "-o", "$DIR/out.uef", "-m", "$DIR/map.png"},
                2,
                "ERROR : invalid option: -m $DIR/map.png (the map's name must end in .svg, .html or .txt)\n"},
        // Every map is checked, not the first alone.
        Refusal{"second map",
                {"-i", "$DIR/r1.raw", "-o", "$DIR/out.svg", "-m", "$DIR/map.txt", "-m", "$DIR/out.svg"},
                4,
                "ERROR : will not write the map $DIR/out.svg over the image $DIR/out.svg\n"},
        // One map of each ending: a second of the same is refused by name.
        Refusal{"same ending twice",
                {"-i", "$DIR/r1.raw", "-o", "$DIR/out.uef", "-m", "$DIR/map.svg", "-m", "$DIR/other.SVG"},
                2,
                "ERROR : invalid option: -m $DIR/other.SVG (a second map ending in .svg: -m names one map of each "
                "ending)\n"},
        // As any command line without -o.
        Refusal{"no image", {"-i", "$DIR/r1.raw", "-m", "$DIR/map.svg"}, 1, ""}));

TEST(Map, AMapThatCannotBeWrittenIsNamedAndTheRunsCodeStands)
{
    for (const auto& [tape, code] : {std::pair{small_tape().blocks, 4}, std::pair{small_tape_damaged(), 7}}) {
        TempDir dir;
        const ProgramRun run = convert(dir, {tape}, "no-folder/map.svg");
        EXPECT_EQ(run.exit_code, code) << run.err;
        EXPECT_NE(run.err.find("ERROR : could not write the map " + dir.path("no-folder/map.svg") + " ("),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(file_exists(dir.path("out.uef")));
    }
}

TEST(Map, NamesFromTheTapeAreShownAsProgressLinesShowThemAndEscaped)
{
    const Blocks tape = synth::layout_tape({{"A<&\x01\"B", 0x1900, 0x1900, stepped_data(20, 3)}});
    for (const char* map : {"map.svg", "map.txt"}) {
        TempDir dir;
        const ProgramRun run = convert(dir, {tape}, map);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_NE(run.out.find("A<&?\"B 00"), std::string::npos) << run.out;
        const std::string text = read_text(dir.path(map));
        if (std::string(map) == "map.svg") {
            EXPECT_TRUE(xml_well_formed(dir.path(map)));
            EXPECT_NE(text.find(">A&lt;&amp;?&quot;B</text>"), std::string::npos) << text;
            EXPECT_NE(text.find("<title>A&lt;&amp;?&quot;B 00: written\n"), std::string::npos) << text;
            EXPECT_EQ(text.find('\x01'), std::string::npos);
        } else {
            EXPECT_NE(text.find("\tA<&?\"B 00\n"), std::string::npos) << text;
        }
    }
}

}  // namespace
