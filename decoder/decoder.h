#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "decoder/block_reader.h"
#include "decoder/cycles.h"
#include "decoder/decoded_block.h"
#include "decoder/filtered_measure.h"
#include "decoder/frames.h"
#include "decoder/slow_reader.h"

// How a decoder reads: the cycle measure and the bit length's calibration.
struct DecoderSettings {
    CycleMeasure measure = CycleMeasure::kPeak;
    int32_t calibration_mode = kCalibrateByFrequency;
    int32_t bit_period = 0;  // with kCalibrateSupplied: samples per bit cell
    // How many bytes the header of a block of length bytes asks for, or 0
    // when its header cannot be trusted. When given, a reading that a
    // failed frame ends short of that is carried on to it, so that its bytes
    // after the failure can be compared with other readings of the block.
    size_t (*asked_length)(const uint8_t* block, size_t length) = nullptr;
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
// ended?" waits for the next sample, which answers it. Past the end every
// sample reads -1, as a source hands it out there; the cycles measured from
// such samples fill the window so that the frames still in it are judged,
// but no frame that holds one is taken into a block.
//
// A reading carried on past a failed frame follows the frames of the block
// on its own, beside the search for the next block, over the same cycles:
// the search goes on as if the reading had ended there.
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
    bool block_ready() const { return !ready_.empty(); }
    // The block read, damaged or whole; the next one, when several are ready, waits.
    DecodedBlock take_block();
    // The input ended and every block in it was handed out.
    bool finished() const { return finished_; }

    // Bytes of the block being read now; 0 between blocks.
    size_t reading_length() const;
    // A 300-baud frame or block is being read now.
    bool reading_slow() const { return !slow_.idle(); }
    const uint8_t* reading_bytes() const { return reader_->block_buffer; }
    const FrameState& frames() const { return frames_; }
    const CycleHistory& cycles() const { return cycles_; }
    // Samples taken so far, those past the end of the input included.
    int64_t samples_measured() const { return cycles_.samples_measured; }
    // No block this decoder hands out from now on begins before this sample:
    // where the block being read began, else where it stands.
    int64_t frontier() const;
    int32_t rate() const { return rate_; }
    int id() const { return id_; }
    CycleMeasure measure() const { return settings_.measure; }

private:
    enum class Phase : uint8_t { kPriming, kCalibrating, kBetweenBlocks, kReading, kFinished };

    template <CycleMeasure M>
    size_t take_with(const int8_t* samples, size_t count);
    template <CycleMeasure M>
    bool measure(int8_t sample, bool ended, int64_t& length, int64_t& taken);
    // A damaged reading carried on to the length its header asks for.
    struct CarriedReading {
        bool active = false;
        DecodedBlock block;
        size_t asked = 0;
        FrameState frames;       // its own frames, over the decoder's cycles
        int32_t slide_left = 0;  // cycles until its next frame is at the window's old end
        int32_t realigned = 0;   // cycles slid on to find its frame's start bit
    };

    bool end_cycle(int64_t& length, int64_t& taken);
    bool frame_heard(const FrameState& frames) const;
    void append_certainty(std::vector<uint8_t>& certainty, const FrameState& frames) const;
    void block_read();
    void carry_on();
    void end_carried();
    bool take_queued(bool real);
    void flush_filtered();
    void cycle_done(int64_t length, int64_t taken, bool real = true);
    void slide(int32_t cycles, bool decode);
    void step(bool at_end);
    void take_slow(int64_t length);

    DecoderSettings settings_;
    int32_t rate_;
    int id_;
    CycleHistory cycles_;
    FrameState frames_;
    PeakMeasurer peak_;
    SignMeasurer sign_;
    std::unique_ptr<FilteredMeasure> filtered_;
    std::unique_ptr<BlockReader> reader_;
    // Reads 300-baud blocks from the same cycles, beside the 1200-baud reading.
    SlowReader slow_;
    int64_t slow_time_ = 0;  // where the slow reader's cycles end: their lengths summed

    Phase phase_ = Phase::kPriming;
    int32_t slide_left_ = 0;      // cycles still to measure before the frame window is where it was asked
    bool slide_decodes_ = false;  // decode the frame there
    bool at_boundary_ = false;    // the slide is done: the next step waits to know whether the input ended
    bool ended_ = false;
    int32_t phantom_cycles_ = 0;  // the newest cycles in the window that hold samples past the end
    bool finished_ = false;
    std::vector<uint8_t> certainty_;  // of the block being read, when the measure has it
    CarriedReading carried_;
    std::deque<DecodedBlock> ready_;
};
