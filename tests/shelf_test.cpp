// README's recipes for a shelf of tapes, run as they stand over a folder of
// recordings: one run per recording, each image and log beside its
// recording, the exit codes collected, and the ones to play again picked out.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "synth/wav_writer.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The ```sh blocks of README.md's section under heading.
std::vector<std::string> readme_blocks(const std::string& heading)
{
    std::vector<std::string> blocks;
    bool inside = false;
    // Points into blocks while a fence is open; a new block is only added when none is open, so
    // the emplace_back that may move the vector's strings never runs while this pointer is in use.
    std::string* block = nullptr;
    for (const std::string& line : split_lines(read_text(CASSORA_SOURCE_DIR "/README.md"))) {
        // A level-two heading switches inside on or off, so only sh fences of the section named by
        // heading are collected, each line stored with its newline.
        if (line.starts_with("## "))
            inside = line == heading;
        else if (inside && !block && line == "```sh")
            block = &blocks.emplace_back();
        else if (block && line == "```")
            block = nullptr;
        else if (block)
            *block += line + "\n";
    }
    return blocks;
}

// The one block that holds word.
std::string block_with(const std::vector<std::string>& blocks, const std::string& word)
{
    // Empty means no match yet: a second match records a non-fatal failure and the later block
    // wins, and with no match the caller gets an empty recipe and the test goes on.
    std::string found;
    for (const std::string& b : blocks) {
        if (b.find(word) == std::string::npos)
            continue;
        EXPECT_EQ(found, "") << "two blocks hold " << word;
        found = b;
    }
    EXPECT_NE(found, "") << "no block holds " << word;
    return found;
}

// The regular files under root, relative to it.
std::set<std::string> files_under(const std::string& root)
{
    std::set<std::string> files;
    // Recursion reaches the Side A subfolder, so its files appear as "Side A/worn tape.wav";
    // generic_string keeps forward slashes and folders themselves are left out.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(root).generic_string());
    return files;
}

// The lines of text, in any order.
std::multiset<std::string> line_set(const std::string& text)
{
    // A multiset keeps repeated lines, so two equal lines must appear twice.
    const std::vector<std::string> lines = split_lines(text);
    return std::multiset<std::string>(lines.begin(), lines.end());
}

// What the recipe must produce for one file: exit code 6 means no image is expected and 6 or 7 put
// the file on the play-again list; blocks of 0 skips the image check.
struct Recording {
    std::string name;  // in the shelf
    std::vector<uint8_t> bytes;
    int exit_code;
    std::string report;  // a line its log must hold
    size_t blocks;       // the tape blocks of its image
};

TEST(Shelf, TheReadmeRecipesConvertEachRecordingAndPickOutTheOnesToPlayAgain)
{
    const std::vector<std::string> blocks = readme_blocks("## A shelf of tapes");
    const std::string pick_out = block_with(blocks, "grep");
    std::vector<synth::Block> worn = small_tape().blocks;
    // Damaging block 1 leaves the worn image two of the three blocks and the run exit code 7.
    synth::corrupt_byte(worn[1], 40);  // FAULT 01's data: the tape is incomplete
    // The names carry an apostrophe, a space inside a subfolder and an upper-case extension, all
    // of which the recipes must pass to the program intact.
    const std::vector<Recording> recordings = {
        {"whole.wav", small_tape().wav({.bits = 16, .channels = 2}), 0,
         "Wrote ./whole.uef: 2 files in 3 blocks; every file came through whole.", 3},
        {"it's.wav", small_tape().wav({.bits = 16, .channels = 2}), 0,
         "Wrote ./it's.uef: 2 files in 3 blocks; every file came through whole.", 3},
        {"Side A/worn tape.wav", TestTape{worn, small_tape().signal}.wav(), 7,
         "Wrote ./Side A/worn tape.uef: 2 files in 2 blocks; incomplete:", 2},
        {"blank.WAV", synth::to_wav_bytes(std::vector<float>(22050, 0.0f), {.sample_rate = 22050}), 6,
         "ERROR : no tape block was read whole from ./blank.WAV (no damaged block either)", 0},
    };
    // Putting the built program's folder first on PATH lets the recipe call it by bare name.
    const std::string program_folder = fs::path(CASSORA_BINARY).parent_path().string();

    struct Case {
        const char* what;
        const char* tool;  // the word that picks its recipe out of README's
    } cases[] = {
        {"with xargs", "xargs"},
        {"with GNU parallel", "parallel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing GNU parallel fails the case rather than skipping it.
        if (std::string(c.tool) == "parallel") {
            const ProgramRun version = run_program("sh", {"-c", "parallel --version"});
            ASSERT_NE(version.out.find("GNU parallel"), std::string::npos)
                << "GNU parallel is needed (tools/install-deps test installs it)";
        }
        // A fresh folder per case keeps one tool's outputs out of the other's expected file set.
        TempDir dir;
        const std::string shelf = dir.path("shelf");
        fs::create_directories(shelf + "/Side A");
        // notes.txt is not a recording and must come through with no log or image beside it.
        std::set<std::string> expected_files = {"notes.txt", "exit-codes.txt"};
        std::multiset<std::string> expected_codes;
        std::multiset<std::string> to_play_again;
        write_file(shelf + "/notes.txt", "not a recording");
        for (const Recording& r : recordings) {
            write_file(shelf + "/" + r.name, r.bytes);
            // The stem drops the last extension: "Side A/worn tape.wav" gives "Side A/worn tape",
            // whose log and image sit in Side A.
            const std::string stem = r.name.substr(0, r.name.rfind('.'));
            expected_files.insert({r.name, stem + ".log"});
            if (r.exit_code != 6)
                expected_files.insert(stem + ".uef");
            // Lines look like "7 ./Side A/worn tape.wav", since the recipe runs from inside the
            // shelf.
            expected_codes.insert(std::to_string(r.exit_code) + " ./" + r.name);
            if (r.exit_code == 6 || r.exit_code == 7)
                to_play_again.insert("./" + r.name);
        }
        const std::string recipe = dir.write("recipe.sh", block_with(blocks, c.tool));
        const std::string pick = dir.write("pick-out.sh", pick_out);
        const std::string in_shelf = "cd " + shell_quote(shelf) + " && PATH=" + shell_quote(program_folder) + ":$PATH";

        const ProgramRun run = run_program("sh", {"-c", in_shelf + " sh " + shell_quote(recipe)});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(line_set(read_text(shelf + "/exit-codes.txt")), expected_codes);
        EXPECT_EQ(files_under(shelf), expected_files);
        for (const Recording& r : recordings) {
            const std::string stem = shelf + "/" + r.name.substr(0, r.name.rfind('.'));
            // The report must be followed directly by a newline, so it has to end a line of the
            // log.
            EXPECT_NE(read_text(stem + ".log").find(r.report + "\n"), std::string::npos) << read_text(stem + ".log");
            if (r.blocks > 0) {
                EXPECT_EQ(image_blocks(stem + ".uef").size(), r.blocks);
            }
        }
        // The pick-out recipe runs after the conversions, in the same shelf, and must print only
        // the recordings that ended with 6 or 7.
        const ProgramRun picked = run_program("sh", {"-c", in_shelf + " sh " + shell_quote(pick)});
        EXPECT_EQ(picked.exit_code, 0) << picked.err;
        EXPECT_EQ(line_set(picked.out), to_play_again);
    }
}

}  // namespace
