// The built program as a user meets it: what it leaves where the image was
// named, its exit code, and what it says on standard error, for recordings
// that convert whole, in part or not at all, and for names it must not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "synth/block_faults.h"
#include "synth/wav_writer.h"
#include "tests/support/case_names.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> raw_of(const std::vector<synth::Block>& blocks, synth::SignalOptions signal = small_tape().signal)
{
    return TestTape{blocks, signal}.raw();
}

std::vector<uint8_t> wav_of(const std::vector<synth::Block>& blocks, synth::SignalOptions signal = small_tape().signal,
                            int channels = 2)
{
    return TestTape{blocks, signal}.wav({.channels = channels});
}

// The small tape with its second block damaged, or missing.
std::vector<synth::Block> damaged(bool played_again)
{
    std::vector<synth::Block> blocks = small_tape().blocks;
    synth::Block bad = blocks[1];
    synth::corrupt_byte(bad, 40);  // a data byte: the data CRC fails
    blocks.insert(blocks.begin() + 1, bad);
    if (!played_again)
        blocks.erase(blocks.begin() + 2);
    return blocks;
}

// The blocks without those at the positions named (in increasing order).
std::vector<synth::Block> without(std::vector<synth::Block> blocks, std::initializer_list<size_t> which)
{
    for (auto i = which.end(); i != which.begin();)
        blocks.erase(blocks.begin() + static_cast<long>(*--i));
    return blocks;
}

// A one-file tape whose name would retitle a terminal window, with its second block damaged.
std::vector<synth::Block> escaping_name()
{
    std::vector<synth::Block> blocks = synth::layout_tape({{"A\x1b]0;X\x07", 0, 0, std::vector<uint8_t>(300, 7)}});
    synth::corrupt_byte(blocks[1], 40);
    return blocks;
}

// A 16-bit stereo file with the tape on the right channel and the left one silent.
std::vector<uint8_t> right_channel_wav()
{
    std::vector<uint8_t> wav = wav_of(small_tape().blocks);
    constexpr size_t kAudioAt = 44;  // RIFF header, format chunk, data chunk header
    for (size_t at = kAudioAt; at + 4 <= wav.size(); at += 4) {
        std::swap(wav[at], wav[at + 2]);
        std::swap(wav[at + 1], wav[at + 3]);
    }
    return wav;
}

// A 16-bit WAV of channels channels with the tape on the one numbered from 0
// and the others silent; with tape -1, every channel silent.
std::vector<uint8_t> wav_on_channel(int channels, int tape)
{
    const TestTape t = small_tape();
    synth::WavOptions w;
    w.sample_rate = t.signal.sample_rate;
    w.channels = channels;
    w.tape_channel = tape < 0 ? 0 : tape;
    const std::vector<float> wave = t.wave();
    return synth::to_wav_bytes(tape < 0 ? std::vector<float>(wave.size(), 0.0f) : wave, w);
}

const std::string kSilent =
    "The recording is silent: no sound of a tape is in it (check that the tape played, and "
    "the cable and the volume when it was recorded).\n";

const std::string kOldImageBytes = "an earlier image";
// What the next run says of a file that a run killed outright left, after its name.
const std::string kLeftFromAnEarlierRun =
    " is there from an earlier run of this image that did not finish (killed, or still running): it is kept, with "
    "the blocks that run wrote.\n";

// The files of a case, in the test folder; $DIR stands for the folder in
// arguments and texts.
struct File {
    std::string name;
    std::vector<uint8_t> bytes;
};

struct Case {
    const char* what;
    std::vector<File> files;
    std::vector<std::string> args;
    int exit_code;
    std::string err;                                   // standard error, exactly
    std::string image;                                 // the name the image was given
    enum class Left { Nothing, Image, AsItWas } left;  // what is at that name afterwards
    size_t blocks = 0;                                 // with Image: the tape blocks in it
};

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An image written by an earlier run, to be replaced only by one that holds a block.
std::vector<uint8_t> earlier_image()
{
    return bytes_of(std::string("UEF File!\0\x05\x00", 12) + "\x00\x00\x10\x00\x00\x00" + kOldImageBytes);
}

constexpr const char* kWhole = "Wrote $DIR/out.uef: 2 files in 3 blocks; every file came through whole.\n";
constexpr const char* kLpRemedy =
    "Try -l a, the default: the peak-to-peak measure alone is easily misled by noise and hum, which the filtered "
    "measure reads through.\n";

std::vector<Case> cases()
{
    const std::vector<uint8_t> tape = raw_of(small_tape().blocks);
    const std::vector<uint8_t> wav = wav_of(small_tape().blocks);
    const std::vector<uint8_t> mono = wav_of(small_tape().blocks, small_tape().signal, 1);
    synth::SignalOptions hissy = small_tape().signal;
    hissy.noise = 0.02;
    hissy.seed = 3;
    synth::SignalOptions hissier = hissy;
    hissier.noise = 0.1;
    using Left = Case::Left;
    return {
        // The recording is never overwritten.
        {"image and recording swapped: the image is no recording",
         {{"game.uef", earlier_image()}, {"recording.wav", wav}},
         {"-i", "$DIR/game.uef", "-o", "$DIR/recording.wav"},
         3,
         "ERROR : this is a UEF tape image, not a recording (name the image to write with -o, the recording with "
         "-i): $DIR/game.uef\n",
         "recording.wav",
         Left::AsItWas},
        {"a recording in the image's place",
         {{"t.raw", tape}, {"recording.wav", wav}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/recording.wav"},
         4,
         "ERROR : will not replace $DIR/recording.wav: it is not a UEF image (name a new file, or an image to "
         "replace)\n",
         "recording.wav",
         Left::AsItWas},
        {"image named as the recording",
         {{"t.wav", wav}},
         {"-i", "$DIR/t.wav", "-o", "$DIR/./t.wav"},
         4,
         "ERROR : will not write the image $DIR/./t.wav over the recording $DIR/t.wav: they are the same file\n",
         "t.wav",
         Left::AsItWas},
        {"a text file in the image's place",
         {{"t.raw", tape}, {"notes.txt", bytes_of("my notes\n")}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/notes.txt"},
         4,
         "ERROR : will not replace $DIR/notes.txt: it is not a UEF image (name a new file, or an image to replace)\n",
         "notes.txt",
         Left::AsItWas},
        {"an empty file is replaced",
         {{"t.raw", tape}, {"out.uef", {}}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"an earlier image is replaced",
         {{"t.raw", tape}, {"out.uef", earlier_image()}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"a missing input comes before an image that may not be replaced",
         {{"notes.txt", bytes_of("my notes\n")}},
         {"-i", "$DIR/none.raw", "-o", "$DIR/notes.txt"},
         3,
         "ERROR : could not open named file: $DIR/none.raw (No such file or directory)\n",
         "notes.txt",
         Left::AsItWas},
        // No block found is a failure, and an earlier image stays.
        {"silence",
         {{"silence.raw", std::vector<uint8_t>(50000, 0x80)}, {"out.uef", earlier_image()}},
         {"-i", "$DIR/silence.raw", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/silence.raw (no damaged block either)\n" + kSilent,
         "out.uef",
         Left::AsItWas},
        // All zero bytes read unsigned: a steady level at the bottom of the range, still no sound.
        {"all-zero raw samples",
         {{"zero.raw", std::vector<uint8_t>(50000, 0)}},
         {"-i", "$DIR/zero.raw", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/zero.raw (no damaged block either)\n" + kSilent,
         "out.uef",
         Left::Nothing},
        {"an all-zero WAV with the peak measure",
         {{"zero.wav", wav_on_channel(2, -1)}},
         {"-l", "p", "-i", "$DIR/zero.wav", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/zero.wav (no damaged block either)\n" + kSilent,
         "out.uef",
         Left::Nothing},
        // The tape on another channel is named by the -c that reads it, whichever of 8 it is.
        {"the tape on channel 6 of 8",
         {{"eight.wav", wav_on_channel(8, 5)}},
         {"-i", "$DIR/eight.wav", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/eight.wav (no damaged block either)\n"
         "Its left channel is silent while its channel 6 carries a signal: try -c 6.\n",
         "out.uef",
         Left::Nothing},
        {"the tape on channel 3 of 4, channel 2 read",
         {{"four.wav", wav_on_channel(4, 2)}},
         {"-c", "2", "-i", "$DIR/four.wav", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/four.wav (no damaged block either)\n"
         "Its right channel is silent while its channel 3 carries a signal: try -c 3.\n",
         "out.uef",
         Left::Nothing},
        {"channel 6 of 8 read with -c 6",
         {{"eight.wav", wav_on_channel(8, 5)}},
         {"-c", "6", "-i", "$DIR/eight.wav", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        // Names without options: the help, and on standard error what was probably meant.
        {"two names without options",
         {},
         {"rec.wav", "out.uef"},
         1,
         "rec.wav is not an option (name a recording with -i, the image with -o); to convert rec.wav into out.uef: "
         "cassora -i rec.wav -o out.uef\n",
         "out.uef",
         Left::Nothing},
        {"two paths without options",
         {{"rec.wav", wav}},
         {"$DIR/rec.wav", "$DIR/out.uef"},
         1,
         "$DIR/rec.wav is not an option (name a recording with -i, the image with -o); to convert $DIR/rec.wav "
         "into $DIR/out.uef: cassora -i $DIR/rec.wav -o $DIR/out.uef\n",
         "out.uef",
         Left::Nothing},
        {"one name without options",
         {},
         {"rec.wav"},
         1,
         "rec.wav is not an option (name a recording with -i, the image with -o)\n",
         "out.uef",
         Left::Nothing},
        {"hiss with the peak measure",
         {{"hiss.wav", wav_of(small_tape().blocks, hissy)}, {"out.uef", earlier_image()}},
         {"-l", "p", "-i", "$DIR/hiss.wav", "-o", "$DIR/out.uef"},
         6,
         std::string("ERROR : no tape block was read whole from $DIR/hiss.wav (4 damaged blocks seen)\n") + kLpRemedy,
         "out.uef",
         Left::AsItWas},
        // The filtered measure reads it whole; the others see noise in the gaps.
        {"hiss with the default: every measure at once",
         {{"hiss.wav", wav_of(small_tape().blocks, hissy)}},
         {"-i", "$DIR/hiss.wav", "-o", "$DIR/out.uef"},
         0,
         std::string(kWhole) + "2 other damaged blocks: noise between files, or read again whole.\n",
         "out.uef",
         Left::Image,
         3},
        {"hiss with the sign measure",
         {{"hiss.wav", wav_of(small_tape().blocks, hissy)}},
         {"-l", "s", "-i", "$DIR/hiss.wav", "-o", "$DIR/out.uef"},
         0,
         std::string(kWhole) + "1 other damaged block: noise between files, or read again whole.\n",
         "out.uef",
         Left::Image,
         3},
        {"hiss with the filtered measure",
         {{"hiss.wav", wav_of(small_tape().blocks, hissy)}},
         {"-l", "f", "-i", "$DIR/hiss.wav", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"more hiss than the sign measure reads",
         {{"hiss.wav", wav_of(small_tape().blocks, hissier)}},
         {"-l", "s", "-i", "$DIR/hiss.wav", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/hiss.wav (5 damaged blocks seen)\n"
         "Try -l a, the default: the zero-crossing measure alone cannot read through hiss and hum, which the filtered "
         "measure reads through.\n",
         "out.uef",
         Left::Nothing},
        {"the same with the filtered measure",
         {{"hiss.wav", wav_of(small_tape().blocks, hissier)}},
         {"-l", "f", "-i", "$DIR/hiss.wav", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"the tape on the right channel",
         {{"right.wav", right_channel_wav()}},
         {"-i", "$DIR/right.wav", "-o", "$DIR/out.uef"},
         6,
         "ERROR : no tape block was read whole from $DIR/right.wav (no damaged block either)\n"
         "Its left channel is silent while its right channel carries a signal: try -c r.\n",
         "out.uef",
         Left::Nothing},
        // -c on a file of one channel: a letter reads that channel, a number must name it.
        {"a mono file with -c r",
         {{"mono.wav", mono}},
         {"-i", "$DIR/mono.wav", "-c", "r", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"a mono file with -c 2",
         {{"mono.wav", mono}},
         {"-i", "$DIR/mono.wav", "-c", "2", "-o", "$DIR/out.uef"},
         3,
         "ERROR : wav file has 1 channel; there is no channel 2 to take with -c: $DIR/mono.wav\n",
         "out.uef",
         Left::Nothing},
        // Whether the tape came through whole.
        {"a damaged block played again",
         {{"t.raw", raw_of(damaged(true))}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         0,
         std::string(kWhole) + "1 other damaged block: noise between files, or read again whole.\n",
         "out.uef",
         Left::Image,
         3},
        // A block that left no trace: the report says where it must lie.
        {"a block missing without a trace",
         {{"t.raw", raw_of(without(small_tape().blocks, {1}))}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         7,
         "Wrote $DIR/out.uef: 2 files in 2 blocks; incomplete:\n"
         "  FAULT: block 00 in the image, 01 missing, between 0:03.2 and 0:03.5\n",
         "out.uef",
         Left::Image,
         2},
        // A block read whole of a file whose block 00 never came is written all the same.
        {"no file's first block",
         {{"t.raw", raw_of(without(small_tape().blocks, {0, 2}))}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         7,
         "Wrote $DIR/out.uef: 1 file in 1 block; incomplete:\n"
         "  FAULT: block 01 in the image, 00 missing\n",
         "out.uef",
         Left::Image,
         1},
        {"a damaged block never played again",
         {{"t.raw", raw_of(damaged(false))}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         7,
         "Wrote $DIR/out.uef: 2 files in 2 blocks; incomplete:\n"
         "  FAULT: block 00 in the image, 01 missing; damaged block at 0:03.0\n",
         "out.uef",
         Left::Image,
         2},
        {"a damaged block found by the filtered measure",
         {{"t.raw", raw_of(damaged(false))}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef", "-l", "f"},
         7,
         "Wrote $DIR/out.uef: 2 files in 2 blocks; incomplete:\n"
         "  FAULT: block 00 in the image, 01 missing; damaged block at 0:03.0\n",
         "out.uef",
         Left::Image,
         2},
        {"a name of control bytes in the report",
         {{"t.raw", raw_of(escaping_name())}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/out.uef"},
         7,
         "Wrote $DIR/out.uef: 1 file in 1 block; incomplete:\n"
         "  A?]0;X?: block 00 in the image, 01 missing; damaged block at 0:03.0\n",
         "out.uef",
         Left::Image,
         1},
        // The input's kind comes from what it holds, and its name in any case.
        {"a WAV named in capitals",
         {{"TAPE.WAV", wav}},
         {"-i", "$DIR/TAPE.WAV", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"a WAV named raw",
         {{"tape.raw", wav}},
         {"-i", "$DIR/tape.raw", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"a WAV without an extension",
         {{"tape", wav}},
         {"-i", "$DIR/tape", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"a voc name in capitals",
         {{"x.VOC", {}}},
         {"-i", "$DIR/x.VOC", "-o", "$DIR/out.uef"},
         3,
         "ERROR : voc files not supported yet!: $DIR/x.VOC\n",
         "out.uef",
         Left::Nothing},
        // Error lines name the file and the system's reason.
        {"a missing WAV",
         {},
         {"-i", "$DIR/none.wav", "-o", "$DIR/out.uef"},
         3,
         "ERROR : could not open named file: $DIR/none.wav (No such file or directory)\n",
         "out.uef",
         Left::Nothing},
        {"a missing folder for the image",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/no/out.uef"},
         4,
         "ERROR : could not create output file: $DIR/no/out.uef (No such file or directory)\n",
         "no/out.uef",
         Left::Nothing},
        // A raw file's rate: decimal, a leading 0 as well (never octal, which reads 022050 as 9256), or hexadecimal.
        {"-f 022050 reads at 22050",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-f", "022050", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        {"-f 0x5622 reads at 22050",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-f0x5622", "-o", "$DIR/out.uef"},
         0,
         kWhole,
         "out.uef",
         Left::Image,
         3},
        // Values that cannot work are faults, named on standard error.
        {"raw rate 0",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-f", "0", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -f 0 (the sample rate must be a whole number from 1 to 1000000)\n",
         "out.uef",
         Left::Nothing},
        {"raw rate negative",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-f-22050", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -f-22050 (the sample rate must be a whole number from 1 to 1000000)\n",
         "out.uef",
         Left::Nothing},
        {"bit period 0",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-s", "0", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -s 0 (give f, t or a bit length of 1 to 1000000 samples)\n",
         "out.uef",
         Left::Nothing},
        {"bit period negative",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-s", "-18", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -s -18 (give f, t or a bit length of 1 to 1000000 samples)\n",
         "out.uef",
         Left::Nothing},
        {"bit period huge",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-s", "2147483647", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -s 2147483647 (give f, t or a bit length of 1 to 1000000 samples)\n",
         "out.uef",
         Left::Nothing},
        {"-s with a word",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-s", "q", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -s q (give f, t or a bit length of 1 to 1000000 samples)\n",
         "out.uef",
         Left::Nothing},
        // An option given twice is refused by name: one value does not silently replace another.
        {"-f given twice",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-f", "1", "-o", "$DIR/out.uef", "-f", "2"},
         2,
         "ERROR : invalid option: -f 2 (a second -f: give it once)\n",
         "out.uef",
         Left::Nothing},
        {"-o given twice",
         {{"t.raw", tape}},
         {"-i", "$DIR/t.raw", "-o", "$DIR/a.uef", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -o $DIR/out.uef (a second image: -o names one output of each kind)\n",
         "a.uef",
         Left::Nothing},
        // A letter that is not offered, as a word -s cannot read: refused, and what is offered named.
        {"-l x",
         {},
         {"-l", "x", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -l x (give a, p, s or f)\n",
         "out.uef",
         Left::Nothing},
        {"-t q",
         {},
         {"-t", "q", "-o", "$DIR/out.uef"},
         2,
         "ERROR : invalid option: -t q (give u or s)\n",
         "out.uef",
         Left::Nothing},
        {"-e x",
         {},
         {"-o", "$DIR/out.uef", "-ex"},
         2,
         "ERROR : invalid option: -ex (give b or l)\n",
         "out.uef",
         Left::Nothing},
        {"-c x",
         {},
         {"-o", "$DIR/out.uef", "-c", "x"},
         2,
         "ERROR : invalid option: -c x (give l, r, m or a channel number from 1 to 8)\n",
         "out.uef",
         Left::Nothing},
        {"the first fault is named",
         {},
         {"-z", "-o", "$DIR/out.uef", "-f", "0"},
         2,
         "ERROR : invalid option: -z (no such option)\n",
         "out.uef",
         Left::Nothing},
        {"a name without -i beside -o",
         {},
         {"tape.raw", "-o", "$DIR/out.uef"},
         1,
         "tape.raw is not an option (name a recording with -i, the image with -o)\n",
         "out.uef",
         Left::Nothing},
        {"an empty device name",
         {},
         {"-o", "$DIR/out.uef", "-d", ""},
         2,
         "ERROR : invalid option: -d \"\" (name a sound input, or list)\n",
         "out.uef",
         Left::Nothing},
        {"a value missing",
         {},
         {"-o", "$DIR/out.uef", "-i"},
         2,
         "ERROR : invalid option: -i (its value is missing)\n",
         "out.uef",
         Left::Nothing},
        {"a fault, then the help", {}, {"-o", "$DIR/out.uef", "-f", "0", "-h"}, 0, "", "out.uef", Left::Nothing},
        // Without -o as with it, the word at fault is named.
        {"no such option, alone",
         {},
         {"-x"},
         2,
         "ERROR : invalid option: -x (no such option)\n",
         "out.uef",
         Left::Nothing},
        {"-i alone", {}, {"-i"}, 2, "ERROR : invalid option: -i (its value is missing)\n", "out.uef", Left::Nothing},
        {"-o last, after a recording",
         {{"t.wav", wav}},
         {"-i", "$DIR/t.wav", "-o"},
         2,
         "ERROR : invalid option: -o (its value is missing)\n",
         "out.uef",
         Left::Nothing},
    };
}

TEST(Program, ExitCodesMessagesAndWhatIsLeft)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const File& f : c.files)
            dir.write(f.name, f.bytes);
        const ProgramRun run = run_cassora(in_dir(c.args, dir.root()));
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.err, in_dir(c.err, dir.root()));
        EXPECT_EQ(run.out.find("INVALID OPTION") != std::string::npos, c.exit_code == 2);
        // No byte from a tape reaches the terminal raw: no control byte but line ends and tabs.
        for (const std::string* text : {&run.out, &run.err})
            for (unsigned char b : *text)
                EXPECT_TRUE(b >= 32 || b == '\n' || b == '\t') << "byte " << int{b};

        const std::string image = dir.path(c.image);
        const std::vector<uint8_t> before = [&] {
            for (const File& f : c.files)
                if (f.name == c.image)
                    return f.bytes;
            return std::vector<uint8_t>{};
        }();
        switch (c.left) {
        case Case::Left::Nothing:
            EXPECT_FALSE(file_exists(image)) << "an image was written";
            break;
        case Case::Left::AsItWas:
            EXPECT_EQ(read_file(image), before) << "what had the image's name was changed";
            break;
        case Case::Left::Image:
            EXPECT_EQ(image_blocks(image).size(), c.blocks);
            break;
        }
        // Nothing is left behind beside the image.
        for (const auto& entry : fs::directory_iterator(dir.root()))
            EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
}

}  // namespace

namespace {

// Where paths begin with '/', a word that names a file or holds another '/'
// is a name given without -i or -o, not an option: nothing is read or
// written. Other words that begin with '/' are options, as on Windows.
TEST(Program, APathIsNotTakenForAnOption)
{
    TempDir dir;
    const std::string recording = dir.write("rec.wav", wav_of(small_tape().blocks));
    const std::string help = run_cassora({"-h"}).out;
    // A folder at the root that exists: the first of the test folder's path.
    const std::string root_folder = dir.root().substr(0, dir.root().find('/', 1));
    const std::string hint = " is not an option (name a recording with -i, the image with -o)\n";
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
        std::string err;
    };
    const std::vector<Row> rows = {
#ifndef _WIN32
        // Else read as -h with "ome/...", or -t with "mp/..." (the file ignored).
        {"a recording's path after -o", {"-o", "$DIR/out.uef", recording}, 1, recording + hint},
        {"a path that is not there, after -i and -o",
         {"-i", recording, "-o", "$DIR/out.uef", "$DIR/b.wav"},
         1,
         "$DIR/b.wav" + hint},
        {"a folder at the root, no second slash", {"-o", "$DIR/out.uef", root_folder}, 1, root_folder + hint},
        {"a path and a fault: the fault",
         {"-o", "$DIR/out.uef", recording, "-z"},
         2,
         "ERROR : invalid option: -z (no such option)\n" + recording + hint},
#else
        // Here '/' begins an option whatever follows: -t with "mp/tape.wav".
        {"a word like a path is an option",
         {"-o", "$DIR/out.uef", "/tmp/tape.wav"},
         2,
         "ERROR : invalid option: /tmp/tape.wav (give u or s)\n"},
#endif
        // Neither a file nor a second slash: an option.
        {"an option written with a slash",
         {"-i", recording, "-o", "$DIR/out.uef", "/f0"},
         2,
         "ERROR : invalid option: /f0 (the sample rate must be a whole number from 1 to 1000000)\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const ProgramRun run = run_cassora(in_dir(r.args, dir.root()));
        EXPECT_EQ(run.exit_code, r.exit_code);
        EXPECT_EQ(run.err, in_dir(r.err, dir.root()));
        EXPECT_EQ(run.out, (r.exit_code == 2 ? "\nINVALID OPTION\n" : "") + help);
        EXPECT_FALSE(file_exists(dir.path("out.uef"))) << "a run took place";
    }
}

// --help and --version are taken anywhere on the line, whatever else it holds.
TEST(Program, LongHelpAndVersionAnywhere)
{
    const ProgramRun help = run_cassora({"-h"});
    // Asked for, the help is a success, on standard output alone.
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("\nCassora 0.3a -o <output filename>... [-i <input filename>]... ", 0), 0u) << help.out;
    struct Row {
        const char* what;
        std::vector<std::string> args;
        bool version;
    };
    const Row rows[] = {
        {"--version alone", {"--version"}, true},
        {"-V alone", {"-V"}, true},
        {"--version after a conversion's options", {"-i", "t.wav", "-o", "t.uef", "--version"}, true},
        {"--version after an invalid option", {"-z", "--VERSION"}, true},
        {"--version before --help", {"--version", "--help"}, true},
        {"--help alone", {"--help"}, false},
        {"--help with a conversion", {"-o", "t.uef", "--help"}, false},
        {"/H after a name", {"t.wav", "/H"}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const ProgramRun run = run_cassora(r.args);
        if (!r.version) {
            EXPECT_EQ(run.exit_code, 0);
            EXPECT_EQ(run.out, help.out);
            continue;
        }
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("Cassora 0.3a, built with zlib ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("; reads WAV"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line: " << run.out;
    }
    EXPECT_FALSE(file_exists("t.uef")) << "--version converts nothing";
}

// The recording is refused as the image by whatever path leads to it.
TEST(Program, TheRecordingByAnyOtherPathIsNotTheImage)
{
    TempDir dir;
    const std::vector<uint8_t> wav = wav_of(small_tape().blocks);
    const std::string recording = dir.write("t.wav", wav);
    struct Link {
        const char* what;
        const char* name;
        void (*make)(const fs::path& target, const fs::path& link, std::error_code& ec);
    } links[] = {
        {"a hard link", "hard.uef",
         [](const fs::path& t, const fs::path& l, std::error_code& ec) { fs::create_hard_link(t, l, ec); }},
        {"a symbolic link", "soft.uef",
         [](const fs::path& t, const fs::path& l, std::error_code& ec) { fs::create_symlink(t, l, ec); }},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.what);
        const std::string name = dir.path(link.name);
        std::error_code ec;
        link.make(recording, name, ec);
        if (ec) {
            std::printf("(%s cannot be made here: %s)\n", link.what, ec.message().c_str());
            continue;
        }
        const ProgramRun run = run_cassora({"-i", recording, "-o", name});
        EXPECT_EQ(run.exit_code, 4);
        EXPECT_EQ(run.err, "ERROR : will not write the image " + name + " over the recording " + recording +
                               ": they are the same file\n");
        EXPECT_EQ(read_file(recording), wav);
    }
}

// An image name that is valid but leaves no room for ".partial" is written
// through a shorter file beside it, which the run names before it reads
// anything; a killed run's file of that kind is kept as any .partial is.
TEST(Program, AnImageNameTooLongForItsPartialFile)
{
    struct Case {
        const char* what;
        size_t short_of_longest;  // how much shorter than the longest name the image's name is (-1: longer)
        bool partial_left;        // the shortened .partial is there already, left by a killed run
    } cases[] = {
        {"room for .partial: nothing to say", 8, false},
        {"5 short of the longest: 250 characters on Linux", 5, false},
        {"the longest name", 0, false},
        {"the longest name, its short .partial left by a killed run", 0, true},
        {"a name longer than the folder takes", static_cast<size_t>(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string recording = dir.write("t.wav", wav_of(small_tape().blocks));
        const size_t length = longest_name_in(dir.root()) - c.short_of_longest;
        const std::string name = std::string(length - 4, 'n') + ".uef";
        const std::string image = dir.path(name);
        const std::string left = dir.path(name.substr(0, length - 8) + ".partial");
        if (c.partial_left)
            write_file(left, kOldImageBytes);
        const std::string partial = c.partial_left ? dir.path(name.substr(0, length - 9) + ".partial2") : left;

        const ProgramRun run = run_cassora({"-i", recording, "-o", image});
        std::set<std::string> files = {"t.wav"};
        if (c.partial_left)
            files.insert(fs::path(left).filename().string());
        if (length > longest_name_in(dir.root())) {
            EXPECT_EQ(run.exit_code, 4);
            EXPECT_EQ(run.err,
                      "ERROR : could not create output file: " + image + " (" + std::strerror(ENAMETOOLONG) + ")\n");
        } else {
            EXPECT_EQ(run.exit_code, 0);
            const std::string wrote = "Wrote " + image + ": 2 files in 3 blocks; every file came through whole.\n";
            // The killed run's file is named first, as any left there is.
            const std::string named_left = c.partial_left ? left + kLeftFromAnEarlierRun : "";
            EXPECT_EQ(run.err, c.short_of_longest >= 8 ? wrote
                                                       : named_left + "Writing the image to " + partial +
                                                             " until the run ends: its name with .partial is too "
                                                             "long.\n" +
                                                             wrote);
            EXPECT_EQ(image_blocks(image).size(), 3u);
            files.insert(name);
        }
        std::set<std::string> there;
        for (const auto& entry : fs::directory_iterator(dir.root()))
            there.insert(entry.path().filename().string());
        EXPECT_EQ(there, files);
        if (c.partial_left) {
            EXPECT_EQ(read_text(left), kOldImageBytes);
        }
    }
}

// An image the user may not write is not replaced, though its folder would
// let it be: it is refused with the system's reason before anything is read.
// A file with no write permission at all is one, for root too (whom the
// system lets write anything), so this holds whoever runs the tests.
TEST(Program, AnImageTheUserMayNotWriteIsNotReplaced)
{
    constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    constexpr fs::perms kOwnerWrites = fs::perms::owner_read | fs::perms::owner_write;
    const struct Row {
        const char* what;
        std::vector<uint8_t> before;  // what has the image's name
        fs::perms perms;              // its permissions
        const char* link;             // the name of a symbolic link to it that -o gives instead; null: none
    } rows[] = {
        {"a read-only image", earlier_image(), kReadOnly, nullptr},
        {"a read-only empty file", {}, kReadOnly, nullptr},
        {"a read-only image named through a link", earlier_image(), kReadOnly, "link.uef"},
        // The same image, writable by its owner: replaced.
        {"an image its owner may write", earlier_image(), kOwnerWrites, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string recording = dir.write("t.raw", raw_of(small_tape().blocks));
        const std::string image = dir.write("out.uef", r.before);
        std::string named = image;
        if (r.link) {
            named = dir.path(r.link);
            std::error_code ec;
            fs::create_symlink(image, named, ec);
            if (ec) {
                std::printf("(a symbolic link cannot be made here: %s)\n", ec.message().c_str());
                continue;
            }
        }
        fs::permissions(image, r.perms);
        const ProgramRun run = run_cassora({"-i", recording, "-o", named});
        const fs::perms after = fs::status(image).permissions();
        // Windows removes no read-only file: the folder could not go.
        fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
        if (r.perms == kOwnerWrites) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
            EXPECT_EQ(image_blocks(image).size(), 3u);
        } else {
            EXPECT_EQ(run.exit_code, 4);
            EXPECT_EQ(run.err, "ERROR : could not create output file: " + named + " (" + std::strerror(EACCES) + ")\n");
            EXPECT_EQ(run.out, "") << "a recording was read";
            EXPECT_EQ(read_file(image), r.before);
            EXPECT_EQ(after, r.perms);
        }
        for (const auto& entry : fs::directory_iterator(dir.root()))
            EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
}

// Files that runs of the same image killed outright left under the names of
// its .partial file are named at the start of the next run, which writes
// beside them, says where, and leaves them as they are.
TEST(Program, PartialFilesLeftByKilledRunsAreNamed)
{
    const struct Row {
        const char* what;
        std::vector<std::string> left;  // endings added to the image's name of the files there before the run
        const char* written;            // the ending of the file this run writes through; null: .partial, unsaid
    } rows[] = {
        {"none left: nothing said", {}, nullptr},
        {"one run killed", {".partial"}, ".partial2"},
        {"two runs killed", {".partial", ".partial2"}, ".partial3"},
        // A name free again before them does not hide them.
        {"the first one removed since", {".partial2", ".partial3"}, ".partial"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        const std::string recording = dir.write("t.raw", raw_of(small_tape().blocks));
        const std::string image = dir.path("out.uef");
        std::set<std::string> files = {"t.raw", "out.uef"};
        std::string said;
        for (const std::string& ending : r.left) {
            write_file(image + ending, kOldImageBytes);
            files.insert("out.uef" + ending);
            said += image + ending + kLeftFromAnEarlierRun;
        }
        if (r.written)
            said += "Writing the image to " + image + r.written + " until the run ends.\n";
        const ProgramRun run = run_cassora({"-i", recording, "-o", image});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, said + "Wrote " + image + ": 2 files in 3 blocks; every file came through whole.\n");
        EXPECT_EQ(image_blocks(image).size(), 3u);
        for (const std::string& ending : r.left)
            EXPECT_EQ(read_text(image + ending), kOldImageBytes) << ending;
        std::set<std::string> there;
        for (const auto& entry : fs::directory_iterator(dir.root()))
            there.insert(entry.path().filename().string());
        EXPECT_EQ(there, files);
    }
}

}  // namespace
