#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "decoder/block_reader.h"
#include "decoder/cycles.h"
#include "decoder/decoded_block.h"
#include "decoder/filtered_measure.h"
#include "decoder/frames.h"

// How a decoder reads: the cycle measure and the bit length's calibration.
struct DecoderSettings {
    CycleMeasure measure = CycleMeasure::kPeak;
    int32_t calibration_mode = kCalibrateByFrequency;
    int32_t bit_period = 0;  // with kCalibrateSupplied: samples per bit cell
};

// One decoding of one recording: the cycle history and the measurer's own
// state, calibration and frames, block reading and its buffer. Its owner
// feeds it samples, as many at a time as it has, and takes each block it
// reads; several decoders may be fed the same samples side by side.
//
// It reads as a pull decoder over the same samples would: prime_decoder
// fills the window and decodes a first frame, calibrate fixes the bit
// period, then read_block reads block after block. The input's end is
// known only when finish says so: until then a question "has the input
// ended?" waits for the next sample, which answers it.
class Decoder {
public:
    // A decoder for samples taken at rate; id names it in the blocks it reads.
    Decoder(const DecoderSettings& settings, int32_t rate, int id = 0);
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Takes samples until all count are taken or a block is ready; how many it took.
    size_t take(const int8_t* samples, size_t count);
    // The input ended after the last sample taken: reads on until the block
    // being read ends, which may make it ready. Call until finished.
    void finish();
    // A block was read and waits to be taken; take stops at it.
    bool block_ready() const { return block_ready_; }
    // The block read, damaged or whole; block_ready turns false.
    DecodedBlock take_block();
    // The input ended and every block in it was handed out.
    bool finished() const { return finished_; }

    // Bytes of the block being read now; 0 between blocks.
    size_t reading_length() const;
    const uint8_t* reading_bytes() const { return reader_->block_buffer; }
    const FrameState& frames() const { return frames_; }
    const CycleHistory& cycles() const { return cycles_; }
    // Samples taken so far, those past the end of the input included.
    int64_t samples_measured() const { return cycles_.samples_measured; }
    int32_t rate() const { return rate_; }
    int id() const { return id_; }
    CycleMeasure measure() const { return settings_.measure; }

private:
    enum class Phase : uint8_t { kPriming, kCalibrating, kBetweenBlocks, kReading, kFinished };

    template <CycleMeasure M>
    size_t take_with(const int8_t* samples, size_t count);
    template <CycleMeasure M>
    bool measure(int8_t sample, bool ended, int64_t& length, int64_t& taken);
    bool end_cycle(int64_t& length, int64_t& taken);
    bool take_queued();
    void cycle_done(int64_t length, int64_t taken);
    void slide(int32_t cycles, bool decode);
    void step(bool at_end);

    DecoderSettings settings_;
    int32_t rate_;
    int id_;
    CycleHistory cycles_;
    FrameState frames_;
    PeakMeasurer peak_;
    SignMeasurer sign_;
    std::unique_ptr<FilteredMeasure> filtered_;
    std::unique_ptr<BlockReader> reader_;

    Phase phase_ = Phase::kPriming;
    int32_t slide_left_ = 0;      // cycles still to measure before the frame window is where it was asked
    bool slide_decodes_ = false;  // decode the frame there
    bool at_boundary_ = false;    // the slide is done: the next step waits to know whether the input ended
    bool ended_ = false;
    bool block_ready_ = false;
    bool finished_ = false;
    DecodedBlock block_;
};
