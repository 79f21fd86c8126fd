// The decoder as a value: what it reads does not depend on how its owner
// hands it the samples, nor on another decoder beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "synth/block_faults.h"
#include "tests/support/tape_maker.h"
#include "tests/tape_fixture.h"

namespace {

// What a decoder read: each block's bytes, start and end, and whether a frame failed.
struct Read {
    std::vector<uint8_t> bytes;
    int64_t start, end;
    bool frame_error;
    // The defaulted comparison checks every field, so EXPECT_EQ on two vectors of Read compares
    // them block by block, bytes and sample positions included.
    bool operator==(const Read&) const = default;
};

// Calls finish() until finished(), taking any ready block after each call so that blocks completed
// while flushing are not lost. The vector is taken by value, extended and returned.
std::vector<Read> finish(Decoder& decoder, std::vector<Read> read)
{
    while (!decoder.finished()) {
        decoder.finish();
        if (decoder.block_ready()) {
            const DecodedBlock b = decoder.take_block();
            read.push_back({b.bytes, b.start_sample, b.end_sample, b.frame_error});
        }
    }
    return read;
}

// Feeds samples in pieces of at most piece samples.
std::vector<Read> read_in_pieces(const DecoderSettings& settings, const std::vector<int8_t>& samples, int32_t rate,
                                 size_t piece)
{
    // A fresh decoder for each call, so runs never share state.
    Decoder decoder(settings, rate);
    std::vector<Read> read;
    for (size_t at = 0; at < samples.size();) {
        // The last piece may be shorter. For example, 10 samples in pieces of 4 are fed as 4, 4
        // and 2.
        const size_t count = std::min(piece, samples.size() - at);
        // take may accept fewer samples than offered. The rest is offered again, and a ready block
        // is taken after every call, before more samples go in.
        for (size_t done = 0; done < count;) {
            done += decoder.take(samples.data() + at + done, count - done);
            if (decoder.block_ready()) {
                const DecodedBlock b = decoder.take_block();
                read.push_back({b.bytes, b.start_sample, b.end_sample, b.frame_error});
            }
        }
        at += count;
    }
    return finish(decoder, read);
}

// The small tape with its second block damaged, then a block cut short by the end of the recording.
std::vector<int8_t> damaged_tape(int rate)
{
    // small_tape's blocks are corrupted at byte 40 of block 1. Block 2 is cut 30 bytes in by the
    // signal options, which come from small_tape at the given rate.
    std::vector<synth::Block> blocks = small_tape().blocks;
    synth::corrupt_byte(blocks[1], 40);
    synth::SignalOptions signal = small_tape(rate).signal;
    signal.cut_block = 2;
    signal.cut_bytes = 30;
    return TestTape{blocks, signal}.signed_samples();
}

// One row per CycleMeasure, with a different calibration in the sign row.
const DecoderSettings kMeasures[] = {
    {CycleMeasure::kPeak, kCalibrateByFrequency, 0},
    {CycleMeasure::kSign, kCalibrateBySample, 0},
    {CycleMeasure::kFiltered, kCalibrateByFrequency, 0},
};

TEST(Decoder, ReadsTheSameWhateverThePiecesItIsFed)
{
    const std::vector<int8_t> samples = damaged_tape(22050);
    for (const DecoderSettings& settings : kMeasures) {
        SCOPED_TRACE(static_cast<int>(settings.measure));
        // Feeding the whole recording as one piece gives the reference that every smaller piece
        // size must match.
        const std::vector<Read> whole = read_in_pieces(settings, samples, 22050, samples.size());
        ASSERT_EQ(whole.size(), 3u) << "two blocks and the damaged one between them";
        EXPECT_FALSE(whole[0].frame_error);
        for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{65536}})
            EXPECT_EQ(read_in_pieces(settings, samples, 22050, piece), whole) << "pieces of " << piece;
    }
}

TEST(Decoder, TwoDecodersFedInTurnReadWhatEachReadsAlone)
{
    // Two recordings of other tapes, at other rates, by other measures.
    const std::vector<int8_t> first = damaged_tape(22050);
    const std::vector<int8_t> second = small_tape(44100).signed_samples();
    const DecoderSettings first_settings = kMeasures[0];
    const DecoderSettings second_settings = kMeasures[2];
    const std::vector<Read> first_alone = read_in_pieces(first_settings, first, 22050, 4096);
    const std::vector<Read> second_alone = read_in_pieces(second_settings, second, 44100, 4096);
    ASSERT_FALSE(first_alone.empty());
    ASSERT_FALSE(second_alone.empty());

    Decoder a(first_settings, 22050);
    Decoder b(second_settings, 44100);
    std::vector<Read> read_a;
    std::vector<Read> read_b;
    // Moves at forward by up to count samples, clamped to the recording's size. Once at reaches
    // the end, nothing more is fed.
    const auto feed = [](Decoder& d, const std::vector<int8_t>& samples, size_t& at, size_t count,
                         std::vector<Read>& read) {
        const size_t end = std::min(samples.size(), at + count);
        while (at < end) {
            at += d.take(samples.data() + at, end - at);
            if (d.block_ready()) {
                const DecodedBlock block = d.take_block();
                read.push_back({block.bytes, block.start_sample, block.end_sample, block.frame_error});
            }
        }
    };
    size_t at_a = 0;
    size_t at_b = 0;
    // The pieces of 1000 and 3001 samples fall out of step, so the two decoders' take calls
    // interleave at unrelated points until both recordings are used up.
    while (at_a < first.size() || at_b < second.size()) {
        feed(a, first, at_a, 1000, read_a);
        feed(b, second, at_b, 3001, read_b);
    }
    // Each decoder is flushed only after both were fed, then compared with its run alone.
    EXPECT_EQ(finish(a, read_a), first_alone);
    EXPECT_EQ(finish(b, read_b), second_alone);
}

}  // namespace
