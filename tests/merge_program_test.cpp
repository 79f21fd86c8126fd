// Several recordings of one tape, as a user makes them of a worn tape, given
// to the built program together: the image it writes, its exit code, what
// it says on standard error, and that each recording's progress lines are
// those a conversion of it alone prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "synth/block_faults.h"
#include "synth/wav_writer.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/image_shape.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

// One recording: the blocks as they were played, and how.
struct Recording {
    std::string name;
    std::vector<synth::Block> blocks;
    synth::SignalOptions signal = small_tape().signal;
};

std::vector<uint8_t> recording_bytes(const Recording& r)
{
    const TestTape tape{r.blocks, r.signal};
    return r.name.ends_with(".wav") ? tape.wav() : tape.raw();
}

// The blocks with the first data byte of each of those named damaged: the
// data CRC fails, the name and number still read.
std::vector<synth::Block> damaged(std::vector<synth::Block> blocks, std::initializer_list<size_t> which)
{
    for (size_t i : which)
        synth::corrupt_byte(blocks[i], blocks[i].name.size() + 21);
    return blocks;
}

// The blocks without the one at which: a block the recording left no trace of.
std::vector<synth::Block> dropped(std::vector<synth::Block> blocks, size_t which)
{
    blocks.erase(blocks.begin() + static_cast<long>(which));
    return blocks;
}

// The blocks from the one at from on: a recording begun in the middle of the tape.
std::vector<synth::Block> from(const std::vector<synth::Block>& blocks, size_t first)
{
    return std::vector<synth::Block>(blocks.begin() + static_cast<long>(first), blocks.end());
}

// The blocks with one byte of each of those named damaged, at offset from the sync byte.
std::vector<synth::Block> damaged_at(std::vector<synth::Block> blocks, size_t which, size_t offset)
{
    synth::corrupt_byte(blocks[which], offset);
    return blocks;
}

// A recording that ends after bytes bytes of block.
synth::SignalOptions cut_in(size_t block, size_t bytes, synth::SignalOptions signal = small_tape().signal)
{
    signal.cut_block = static_cast<int>(block);
    signal.cut_bytes = bytes;
    return signal;
}

// FAULT (two blocks), then a backup copy of it, then NEXT.
std::vector<synth::Block> tape_with_backup()
{
    std::vector<synth::Block> blocks = small_tape().blocks;
    const std::vector<synth::Block> fault(blocks.begin(), blocks.begin() + 2);
    blocks.insert(blocks.begin() + 2, fault.begin(), fault.end());
    return blocks;
}

struct Case {
    const char* what;
    std::vector<synth::Block> tape;  // the tape as it is
    std::vector<Recording> recordings;
    int exit_code;
    std::string err;            // standard error, exactly; $DIR stands for the test folder
    std::vector<size_t> image;  // the tape's blocks the image holds, in order; none: no image
};
CASSORA_PRINT_ROW_AS_WHAT(Case)

const std::string kTwoWhole =
    "Wrote $DIR/out.uef from 2 recordings: 2 files in 3 blocks; every file came through whole.\n";

std::vector<Case> cases()
{
    const std::vector<synth::Block> tape = small_tape().blocks;
    const std::vector<synth::Block> backup = tape_with_backup();
    return {
        // Each fills the other's hole.
        {"two recordings each missing a different block",
         tape,
         {{"a.raw", damaged(tape, {1})}, {"b.raw", damaged(tape, {2})}},
         0,
         "Recording 2 of 2: $DIR/b.raw\n" + kTwoWhole +
             "Read whole in one recording only:\n"
             "  FAULT 01 from $DIR/b.raw 0:03.0\n"
             "  NEXT 00 from $DIR/a.raw 0:04.8\n"
             "2 other damaged blocks: noise between files, or read again whole.\n",
         {0, 1, 2}},
        // Rates, sample forms and file kinds differ between recordings.
        {"a WAV recording and a raw one at another rate",
         tape,
         {{"a.wav", damaged(tape, {0}), small_tape(44100).signal}, {"b.raw", damaged(tape, {1})}},
         0,
         "Recording 2 of 2: $DIR/b.raw\n" + kTwoWhole +
             "Read whole in one recording only:\n"
             "  FAULT 00 from $DIR/b.raw 0:00.4\n"
             "  FAULT 01 from $DIR/a.wav 0:03.0\n"
             "2 other damaged blocks: noise between files, or read again whole.\n",
         {0, 1, 2}},
        // A file saved twice is written twice, each copy whole from whichever recording held it.
        {"a backup copy is kept",
         backup,
         {{"a.raw", damaged(backup, {1})}, {"b.raw", damaged(backup, {3})}},
         0,
         "Recording 2 of 2: $DIR/b.raw\n"
         "Wrote $DIR/out.uef from 2 recordings: 3 files in 5 blocks; every file came through whole.\n"
         "Read whole in one recording only:\n"
         "  FAULT 01 from $DIR/b.raw 0:03.0\n"
         "  FAULT 01 from $DIR/a.raw 0:07.4\n"
         "2 other damaged blocks: noise between files, or read again whole.\n",
         {0, 1, 2, 3, 4}},
        // What no recording held stays out, and is named with every place it was damaged.
        {"a block damaged in every recording",
         tape,
         {{"a.raw", damaged(tape, {1})}, {"b.raw", damaged(tape, {1})}},
         7,
         "Recording 2 of 2: $DIR/b.raw\n"
         "Wrote $DIR/out.uef from 2 recordings: 2 files in 2 blocks; incomplete:\n"
         "  FAULT: block 00 in the image, 01 missing; damaged blocks at $DIR/a.raw 0:03.0, $DIR/b.raw 0:03.0\n",
         {0, 2}},
        // A block damaged in every recording, but in other bytes in each, is repaired.
        {"a block damaged in other bytes in each of three recordings",
         tape,
         {{"a.raw", damaged_at(tape, 1, 30)}, {"b.raw", damaged_at(tape, 1, 60)}, {"c.raw", damaged_at(tape, 1, 12)}},
         0,
         "Recording 2 of 3: $DIR/b.raw\n"
         "Recording 3 of 3: $DIR/c.raw\n"
         "Wrote $DIR/out.uef from 3 recordings: 2 files in 3 blocks; every file came through whole.\n"
         "Repaired from damaged readings (check these):\n"
         "  FAULT 01 repaired from 3 readings, 3 bytes by vote\n",
         {0, 1, 2}},
        {"a block damaged in other bytes in each of two recordings",
         tape,
         {{"a.raw", damaged_at(tape, 1, 30)}, {"b.raw", damaged_at(tape, 1, 60)}},
         0,
         "Recording 2 of 2: $DIR/b.raw\n" + kTwoWhole +
             "Repaired from damaged readings (check these):\n"
             "  FAULT 01 repaired from 2 readings, 2 bytes by vote\n",
         {0, 1, 2}},
        // A file saved twice, its first copy missing a block without a trace, and a recording of the second
        // copy alone: as when the tape is played again from the file's start, the second copy's blocks
        // after 00 fill the first copy, which is then whole; its block 00 is read again.
        {"a recording of a backup copy fills the copy before it",
         backup,
         {{"a.raw", dropped(backup, 1)}, {"b.raw", from(backup, 2)}},
         0,
         "Recording 2 of 2: $DIR/b.raw\n"
         "Wrote $DIR/out.uef from 2 recordings: 2 files in 3 blocks; every file came through whole.\n"
         "Read whole in one recording only:\n"
         "  FAULT 00 from $DIR/a.raw 0:00.4\n",
         {0, 3, 4}},
        // A recording begun after FAULT 00 cannot bring it; FAULT 01 is written all the same.
        {"a recording begun in the middle fills only what it covers",
         tape,
         {{"a.raw", damaged(tape, {0, 2})}, {"b.raw", from(tape, 1)}},
         7,
         "Recording 2 of 2: $DIR/b.raw\n"
         "Wrote $DIR/out.uef from 2 recordings: 2 files in 2 blocks; incomplete:\n"
         "  FAULT: block 01 in the image, 00 missing; damaged block at $DIR/a.raw 0:00.4\n"
         "Read whole in one recording only:\n"
         "  NEXT 00 from $DIR/b.raw 0:02.2\n"
         "1 other damaged block: noise between files, or read again whole.\n",
         {1, 2}},
        // A recording that ends inside NEXT 00 brings FAULT 01, not NEXT.
        {"a recording that ends in the middle fills only what it covers",
         tape,
         {{"a.raw", damaged(tape, {1, 2})}, {"b.raw", tape, cut_in(2, 20)}},
         7,
         "Recording 2 of 2: $DIR/b.raw\n"
         "Wrote $DIR/out.uef from 2 recordings: 1 file in 2 blocks; incomplete:\n"
         "  NEXT: no block in the image, 00 missing; damaged blocks at $DIR/a.raw 0:04.8, $DIR/b.raw 0:04.8\n"
         "Read whole in one recording only:\n"
         "  FAULT 01 from $DIR/b.raw 0:03.0\n"
         "1 other damaged block: noise between files, or read again whole.\n",
         {0, 1}},
        // Three recordings, each with one block of the tape whole.
        {"three recordings",
         tape,
         {{"a.raw", damaged(tape, {1, 2})}, {"b.raw", damaged(tape, {0, 2})}, {"c.raw", damaged(tape, {0, 1})}},
         0,
         "Recording 2 of 3: $DIR/b.raw\n"
         "Recording 3 of 3: $DIR/c.raw\n"
         "Wrote $DIR/out.uef from 3 recordings: 2 files in 3 blocks; every file came through whole.\n"
         "Read whole in one recording only:\n"
         "  FAULT 00 from $DIR/a.raw 0:00.4\n"
         "  FAULT 01 from $DIR/b.raw 0:03.0\n"
         "  NEXT 00 from $DIR/c.raw 0:04.8\n"
         "6 other damaged blocks: noise between files, or read again whole.\n",
         {0, 1, 2}},
    };
}

class MergedRecordings : public ::testing::TestWithParam<Case> {};

TEST_P(MergedRecordings, GiveTheImageOfOneCleanPass)
{
    const Case& c = GetParam();
    TempDir dir;
    std::vector<std::string> args;
    std::string each_alone;  // the progress lines of each recording converted alone
    // Named as the expected texts name them, with '/' on every platform.
    for (const Recording& r : c.recordings) {
        dir.write(r.name, recording_bytes(r));
        const std::string path = in_dir("$DIR/" + r.name, dir.root());
        args.insert(args.end(), {"-i", path});
        each_alone += run_cassora({"-i", path, "-o", dir.path("alone.uef")}).out;
    }
    const std::string image = in_dir("$DIR/out.uef", dir.root());
    args.insert(args.end(), {"-o", image});

    const ProgramRun run = run_cassora(args);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.err, in_dir(c.err, dir.root()));
    EXPECT_EQ(run.out, each_alone);
    std::vector<std::vector<uint8_t>> expected;
    for (size_t b : c.image)
        expected.push_back(c.tape[b].bytes);
    EXPECT_EQ(image_tape_blocks(checked_image(image)), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, MergedRecordings, ::testing::ValuesIn(cases()), NamedByWhat());

// Two whole recordings give the image of the first alone, byte for byte,
// whatever their kinds and rates.
TEST(MergedRecordings, TwoWholeRecordingsGiveTheImageOfOne)
{
    TempDir dir;
    const std::string wav =
        dir.write("a.wav", recording_bytes({"a.wav", small_tape().blocks, small_tape(44100).signal}));
    const std::string raw = dir.write("b.raw", recording_bytes({"b.raw", small_tape().blocks}));
    for (const auto& [first, second] : {std::pair{wav, raw}, std::pair{raw, wav}}) {
        SCOPED_TRACE(first);
        const ProgramRun alone = run_cassora({"-i", first, "-o", dir.path("alone.uef")});
        ASSERT_EQ(alone.exit_code, 0);
        const ProgramRun both = run_cassora({"-i", first, "-i", second, "-o", dir.path("both.uef")});
        EXPECT_EQ(both.exit_code, 0);
        EXPECT_EQ(both.err, "Recording 2 of 2: " + second + "\nWrote " + dir.path("both.uef") +
                                " from 2 recordings: 2 files in 3 blocks; every file came through whole.\n");
        EXPECT_EQ(decompressed(dir.path("both.uef")), decompressed(dir.path("alone.uef")));
    }
}

// One recording given twice, by any path, is read once; two tapes with no block in common are merged with a warning.
TEST(MergedRecordings, OneRecordingTwiceOrTwoTapes)
{
    TempDir dir;
    const std::string a = dir.write("a.wav", recording_bytes({"a.wav", small_tape().blocks}));
    const std::string other =
        dir.write("other.raw",
                  recording_bytes({"other.raw", synth::layout_tape({{"OTHER", 0, 0, std::vector<uint8_t>(300, 9)}})}));
    ASSERT_EQ(run_cassora({"-i", a, "-o", dir.path("alone.uef")}).exit_code, 0);

    const std::string again = dir.path("./a.wav");
    const ProgramRun twice = run_cassora({"-i", a, "-i", again, "-o", dir.path("twice.uef")});
    EXPECT_EQ(twice.exit_code, 0);
    EXPECT_EQ(twice.err, a + " and " + again + " are the same recording: it is read once.\nWrote " +
                             dir.path("twice.uef") + ": 2 files in 3 blocks; every file came through whole.\n");
    EXPECT_EQ(decompressed(dir.path("twice.uef")), decompressed(dir.path("alone.uef")));

    const ProgramRun tapes = run_cassora({"-i", a, "-i", other, "-o", dir.path("tapes.uef")});
    EXPECT_EQ(tapes.exit_code, 0) << tapes.err;
    EXPECT_EQ(tapes.err.rfind("Recording 2 of 2: " + other + "\n" + other +
                                  " has no block in common with the recordings before it: another tape? It is merged "
                                  "all the same.\n",
                              0),
              0u)
        << tapes.err;
    ASSERT_EQ(run_cassora({"-i", other, "-o", dir.path("other.uef")}).exit_code, 0);
    EXPECT_EQ(image_blocks(dir.path("tapes.uef")).size(),
              image_blocks(dir.path("alone.uef")).size() + image_blocks(dir.path("other.uef")).size());

    // Recordings of one tape say nothing of the kind, even when one holds only part of it.
    const std::string part = dir.write("part.raw", recording_bytes({"part.raw", dropped(small_tape().blocks, 0)}));
    const ProgramRun same_tape = run_cassora({"-i", a, "-i", part, "-o", dir.path("same.uef")});
    EXPECT_EQ(same_tape.err.find("no block in common"), std::string::npos) << same_tape.err;
}

// What is at the image's name afterwards.
enum class Left { Nothing, AsItWas };

struct Refusal {
    const char* what;
    std::vector<std::string> args;  // $DIR stands for the test folder, which holds a.raw, b.wav and out.uef
    int exit_code;
    std::string err;
    std::string image;  // the name the image was given
    Left left;
};
CASSORA_PRINT_ROW_AS_WHAT(Refusal)

const Refusal kRefusals[] = {
    // Every input is opened before the first is read: nothing is read, nothing written.
    {"a missing second recording",
     {"-i", "$DIR/a.raw", "-i", "$DIR/none.raw", "-o", "$DIR/out.uef"},
     3,
     "ERROR : could not open named file: $DIR/none.raw (No such file or directory)\n",
     "out.uef",
     Left::AsItWas},
    {"every recording that cannot be opened is named",
     {"-i", "$DIR/none.wav", "-i", "$DIR/a.raw", "-i", "$DIR/x.voc", "-o", "$DIR/new.uef"},
     3,
     "ERROR : could not open named file: $DIR/none.wav (No such file or directory)\n"
     "ERROR : voc files not supported yet!: $DIR/x.voc\n",
     "new.uef",
     Left::Nothing},
    {"a second recording named as a WAV file that is none",
     {"-i", "$DIR/a.raw", "-i", "$DIR/notes.wav", "-o", "$DIR/new.uef"},
     3,
     "ERROR : doesn't appear to be a valid wav file: $DIR/notes.wav\n",
     "new.uef",
     Left::Nothing},
    // No recording is ever written over.
    {"the image named as the second recording",
     {"-i", "$DIR/a.raw", "-i", "$DIR/b.wav", "-o", "$DIR/./b.wav"},
     4,
     "ERROR : will not write the image $DIR/./b.wav over the recording $DIR/b.wav: they are the same file\n",
     "b.wav",
     Left::AsItWas},
    // Nothing read whole in any of them.
    // The same file twice is read once.
    {"no block in any recording",
     {"-i", "$DIR/silence.raw", "-i", "$DIR/silence.raw", "-o", "$DIR/out.uef"},
     6,
     "$DIR/silence.raw and $DIR/silence.raw are the same recording: it is read once.\n"
     "ERROR : no tape block was read whole from $DIR/silence.raw or $DIR/silence.raw (no damaged block either)\n"
     "The recording is silent: no sound of a tape is in it (check that the tape played, and the cable and the "
     "volume when it was recorded).\n",
     "out.uef",
     Left::AsItWas},
};

class MergedRecordingsRefused : public ::testing::TestWithParam<Refusal> {};

TEST_P(MergedRecordingsRefused, LeaveEverythingAsItWas)
{
    const Refusal& r = GetParam();
    TempDir dir;
    const std::vector<uint8_t> raw = recording_bytes({"a.raw", small_tape().blocks});
    const std::vector<uint8_t> wav = recording_bytes({"b.wav", small_tape().blocks});
    const std::vector<uint8_t> earlier = std::vector<uint8_t>{'U', 'E', 'F', ' ', 'F', 'i', 'l', 'e', '!', 0, 5, 0};
    dir.write("a.raw", raw);
    dir.write("b.wav", wav);
    dir.write("out.uef", earlier);
    dir.write("silence.raw", std::vector<uint8_t>(50000, 0x80));
    dir.write("notes.wav", "my notes\n");

    const ProgramRun run = run_cassora(in_dir(r.args, dir.root()));
    EXPECT_EQ(run.exit_code, r.exit_code);
    EXPECT_EQ(run.err, in_dir(r.err, dir.root()));
    EXPECT_EQ(run.out, "") << "a block was found";
    const std::string image = dir.path(r.image);
    if (r.left == Left::Nothing)
        EXPECT_FALSE(file_exists(image));
    else
        EXPECT_EQ(read_file(image), r.image == "b.wav" ? wav : earlier);
    EXPECT_EQ(read_file(dir.path("a.raw")), raw);
    EXPECT_EQ(read_file(dir.path("b.wav")), wav);
    for (const auto& entry : std::filesystem::directory_iterator(dir.root()))
        EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Table, MergedRecordingsRefused, ::testing::ValuesIn(kRefusals), NamedByWhat());

}  // namespace
