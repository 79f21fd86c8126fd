// Blocks no reading holds whole, through the built program: repaired by vote
// only when exactly one candidate passes both CRCs, never from one reading,
// never in the data of a block without a data CRC; and recordings merged
// never give less than each gives alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tape/block_checks.h"
#include "tape/image_content.h"
#include "tests/small_tape.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace {

using Blocks = std::vector<synth::Block>;

std::vector<uint8_t> raw_of(const Blocks& blocks)
{
    return synth::to_raw_bytes(synth::render_tape(blocks, small_tape_signal()), false);
}

// The blocks with the byte at offset of block which changed by pattern.
Blocks changed(Blocks blocks, size_t which, size_t offset, uint8_t pattern)
{
    blocks[which].bytes.at(offset) ^= pattern;
    return blocks;
}

// FAULT 00's data starts here: sync byte, "FAULT", its zero, the header and its CRC.
constexpr size_t kDataAt = 1 + 5 + 1 + 20;

// Two byte changes, distance bytes apart, that together leave a CRC as it was:
// CRC-16 is linear, so a change that is a multiple of its polynomial passes.
struct Collision {
    size_t distance;
    uint8_t first, second;
};

Collision crc_collision()
{
    for (size_t distance = 2; distance < 40; ++distance) {
        std::vector<uint8_t> change(distance + 1, 0);
        for (int first = 1; first < 256; ++first) {
            change.front() = static_cast<uint8_t>(first);
            for (int second = 1; second < 256; ++second) {
                change.back() = static_cast<uint8_t>(second);
                if (tape_crc16(change.data(), change.size()) == 0)
                    return {distance, static_cast<uint8_t>(first), static_cast<uint8_t>(second)};
            }
        }
    }
    ADD_FAILURE() << "no two bytes found whose change passes the CRC";
    return {};
}

// Converts the recordings, merged, into out.uef.
ProgramRun convert(TempDir& dir, const std::vector<Blocks>& recordings, std::vector<std::string> options = {})
{
    std::vector<std::string> args;
    for (size_t i = 0; i < recordings.size(); ++i)
        args.insert(args.end(), {"-i", dir.write("r" + std::to_string(i) + ".raw", raw_of(recordings[i]))});
    args.insert(args.end(), {"-o", dir.path("out.uef")});
    args.insert(args.end(), options.begin(), options.end());
    return run_cassora(args);
}

bool names_a_repair(const ProgramRun& run)
{
    return run.err.find("Repaired from damaged readings") != std::string::npos;
}

TEST(Repair, TwoCandidatesThatBothPassTheCrcsAreRefused)
{
    const Blocks tape = small_tape();
    const Collision c = crc_collision();
    const size_t at = kDataAt + 10;
    // One recording changed at one byte, the other at a byte further on: the
    // vote is in doubt at both, and putting either change right passes the
    // data CRC, the true block and one that carries both changes.
    const Blocks first = changed(tape, 0, at, c.first);
    const Blocks second = changed(tape, 0, at + c.distance, c.second);
    {
        TempDir dir;
        const ProgramRun run = convert(dir, {first, second});
        EXPECT_EQ(run.exit_code, 7) << run.err;
        EXPECT_FALSE(names_a_repair(run)) << run.err;
    }
    // The same with a change that makes no second block pass: repaired.
    {
        TempDir dir;
        const ProgramRun run = convert(dir, {first, changed(tape, 0, at + c.distance, c.second ^ 1)});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(names_a_repair(run)) << run.err;
        EXPECT_EQ(image_tape_blocks(checked_image(dir.path("out.uef"))),
                  (std::vector<std::vector<uint8_t>>{tape[0].bytes, tape[1].bytes, tape[2].bytes}));
    }
}

TEST(Repair, OneDamagedReadingIsNeverRepaired)
{
    const Blocks damaged = changed(small_tape(), 1, kDataAt + 5, 0x10);
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"-l", "p"}, {"-l", "f"}}) {
        SCOPED_TRACE(options.empty() ? "default" : options[1]);
        TempDir dir;
        const ProgramRun run = convert(dir, {damaged}, options);
        EXPECT_EQ(run.exit_code, 7) << run.err;
        EXPECT_FALSE(names_a_repair(run)) << run.err;
    }
}

TEST(Repair, ABlockWithoutADataCrcIsNeverRepairedInItsData)
{
    std::vector<uint8_t> data(40);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 13);
    // One block that says it has no data to check.
    const Blocks tape = synth::layout_file({"BARE", 0x1900, 0x1900, data}, kFlagNoData);
    constexpr size_t kLoad = 1 + 4 + 1;  // the load address, in the header
    const Blocks header_a = changed(tape, 0, kLoad + 1, 0x01);
    const Blocks header_b = changed(tape, 0, kLoad + 3, 0x01);
    {
        // Damaged in other header bytes, the data alike: the header is repaired.
        TempDir dir;
        const ProgramRun run = convert(dir, {header_a, header_b});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(names_a_repair(run)) << run.err;
    }
    {
        // The data differs between the readings: nothing checks which is right, and the tape's one block is lost.
        TempDir dir;
        const ProgramRun run = convert(dir, {changed(header_a, 0, kLoad + 30, 0x40), header_b});
        EXPECT_EQ(run.exit_code, 6) << run.err;
        EXPECT_FALSE(names_a_repair(run)) << run.err;
    }
}

// The tape's blocks an image holds, sorted: what a run gave, whatever its order.
std::vector<std::vector<uint8_t>> blocks_given(const std::string& image)
{
    if (!file_exists(image))
        return {};
    std::vector<std::vector<uint8_t>> blocks = image_tape_blocks(checked_image(image));
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

bool holds_all(std::vector<std::vector<uint8_t>> more, const std::vector<std::vector<uint8_t>>& less)
{
    return std::includes(more.begin(), more.end(), less.begin(), less.end());
}

// The files the closing report names as incomplete.
std::set<std::string> incomplete_files(const ProgramRun& run)
{
    std::set<std::string> names;
    for (const std::string& line : split_lines(run.err)) {
        if (line.rfind("  ", 0) == 0 && line.find(": ") != std::string::npos &&
            line.find(" repaired from ") == std::string::npos && line.find(" from ") == std::string::npos)
            names.insert(line.substr(2, line.find_first_of(" :", 2) - 2));
    }
    return names;
}

struct Pair {
    const char* what;
    Blocks first, second;
};
CASSORA_PRINT_ROW_AS_WHAT(Pair)

// FAULT (two blocks), then a backup copy of it, then NEXT.
Blocks with_backup()
{
    Blocks blocks = small_tape();
    const Blocks fault(blocks.begin(), blocks.begin() + 2);
    blocks.insert(blocks.begin() + 2, fault.begin(), fault.end());
    return blocks;
}

Blocks without(Blocks blocks, size_t which)
{
    blocks.erase(blocks.begin() + static_cast<long>(which));
    return blocks;
}

Blocks from(const Blocks& blocks, size_t first)
{
    return Blocks(blocks.begin() + static_cast<long>(first), blocks.end());
}

std::vector<Pair> pairs()
{
    const Blocks tape = small_tape();
    const Blocks backup = with_backup();
    return {
        {"each damaged in another block", changed(tape, 1, kDataAt, 0xFF), changed(tape, 2, kDataAt, 0xFF)},
        {"both damaged in the same byte", changed(tape, 1, kDataAt, 0xFF), changed(tape, 1, kDataAt, 0xFF)},
        {"a block left out of one", without(tape, 1), tape},
        {"one begun in the middle", changed(tape, 0, kDataAt, 0xFF), from(tape, 1)},
        {"a backup copy, the first cut short", without(backup, 1), from(backup, 2)},
        {"a backup copy, the second damaged", changed(backup, 3, kDataAt, 0xFF), from(backup, 3)},
        {"two files' first blocks, one in each", without(tape, 0), without(tape, 2)},
    };
}

class RecordingPairs : public ::testing::TestWithParam<Pair> {};

// Adding a recording never loses a block or a file that the other gave whole.
TEST_P(RecordingPairs, GiveAtLeastWhatEitherGivesAlone)
{
    const Pair& p = GetParam();
    TempDir dir;
    const std::set<std::string> first_incomplete = incomplete_files(convert(dir, {p.first}));
    const std::vector<std::vector<uint8_t>> first = blocks_given(dir.path("out.uef"));
    const std::set<std::string> second_incomplete = incomplete_files(convert(dir, {p.second}));
    const std::vector<std::vector<uint8_t>> second = blocks_given(dir.path("out.uef"));
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "second first" : "first first");
        const ProgramRun run = swapped ? convert(dir, {p.second, p.first}) : convert(dir, {p.first, p.second});
        const std::vector<std::vector<uint8_t>> both = blocks_given(dir.path("out.uef"));
        EXPECT_TRUE(holds_all(both, first)) << run.err;
        EXPECT_TRUE(holds_all(both, second)) << run.err;
        // A file incomplete now was incomplete in each recording alone.
        for (const std::string& name : incomplete_files(run))
            EXPECT_TRUE(first_incomplete.count(name) && second_incomplete.count(name)) << name << "\n" << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordingPairs, ::testing::ValuesIn(pairs()), NamedByWhat());

}  // namespace
