#include "decoder/decoder.h"

#include <utility>

Decoder::Decoder(const DecoderSettings& settings, int32_t rate, int id)
    : settings_(settings), rate_(rate), id_(id), reader_(std::make_unique<BlockReader>())
{
    if (settings.measure == CycleMeasure::kFiltered) {
        filtered_ = std::make_unique<FilteredMeasure>();
        filtered_measure_set_up(*filtered_, rate);
    }
    if (settings.calibration_mode == kCalibrateSupplied)
        frames_.bit_period = settings.bit_period;
    // prime_decoder: the whole window, then a first frame.
    slide(kHistoryLength, true);
}

size_t Decoder::take(const int8_t* samples, size_t count)
{
    switch (settings_.measure) {
    case CycleMeasure::kPeak:
        return take_with<CycleMeasure::kPeak>(samples, count);
    case CycleMeasure::kSign:
        return take_with<CycleMeasure::kSign>(samples, count);
    default:
        return take_with<CycleMeasure::kFiltered>(samples, count);
    }
}

template <CycleMeasure M>
bool Decoder::measure(int8_t sample, bool ended, int64_t& length, int64_t& taken)
{
    if constexpr (M == CycleMeasure::kPeak) {
        if (!measure_cycle_peak(peak_, sample, ended, length))
            return false;
        taken = length;
    } else if constexpr (M == CycleMeasure::kSign) {
        if (!measure_cycle_sign(sign_, sample, ended, length))
            return false;
        taken = length;
    } else {
        if (!measure_cycle_filtered(*filtered_, sample, ended, frames_.bit_period, length))
            return false;
        taken = filtered_->taken;
    }
    return true;
}

template <CycleMeasure M>
size_t Decoder::take_with(const int8_t* samples, size_t count)
{
    size_t i = 0;
    while (!block_ready_ && !finished_) {
        if (at_boundary_) {
            if (i == count)
                break;  // whether the input ended is known only with the next sample
            step(false);
            continue;
        }
        if constexpr (M == CycleMeasure::kFiltered) {
            if (take_queued())
                continue;
        }
        int64_t length = 0;
        int64_t taken = 0;
        bool measured = false;
        while (i < count && !measured)
            measured = measure<M>(samples[i++], false, length, taken);
        if (!measured)
            break;
        cycle_done(length, taken);
    }
    return i;
}

bool Decoder::end_cycle(int64_t& length, int64_t& taken)
{
    bool ended = false;
    switch (settings_.measure) {
    case CycleMeasure::kPeak:
        ended = end_cycle_peak(peak_, length);
        taken = length;
        break;
    case CycleMeasure::kSign:
        ended = end_cycle_sign(sign_, length);
        taken = length;
        break;
    default:
        ended = end_cycle_filtered(*filtered_, length);
        taken = filtered_->taken;
        break;
    }
    return ended;
}

void Decoder::finish()
{
    if (!ended_) {
        ended_ = true;
        int64_t length = 0;
        int64_t taken = 0;
        if (end_cycle(length, taken))
            cycle_done(length, taken);
    }
    // Past the end every sample reads -1, as a source hands it out there.
    while (!block_ready_ && !finished_) {
        if (at_boundary_) {
            step(true);
            continue;
        }
        if (take_queued())
            continue;
        int64_t length = 0;
        int64_t taken = 0;
        bool measured = false;
        while (!measured) {
            switch (settings_.measure) {
            case CycleMeasure::kPeak:
                measured = measure<CycleMeasure::kPeak>(-1, true, length, taken);
                break;
            case CycleMeasure::kSign:
                measured = measure<CycleMeasure::kSign>(-1, true, length, taken);
                break;
            default:
                measured = measure<CycleMeasure::kFiltered>(-1, true, length, taken);
                break;
            }
        }
        cycle_done(length, taken);
    }
}

bool Decoder::take_queued()
{
    if (!filtered_ || !filtered_->queued)
        return false;
    const int32_t queued = filtered_->queued;
    filtered_->queued = 0;
    cycle_done(queued, 0);  // a 1 bit's second cycle takes no sample
    return true;
}

void Decoder::cycle_done(int64_t length, int64_t taken)
{
    push_cycle(cycles_, length, taken);
    if (--slide_left_ > 0)
        return;
    if (slide_decodes_)
        decode_frame(frames_, cycles_);
    at_boundary_ = true;
}

void Decoder::slide(int32_t cycles, bool decode)
{
    slide_left_ = cycles;
    slide_decodes_ = decode;
    at_boundary_ = false;
}

void Decoder::step(bool at_end)
{
    for (;;) {
        switch (phase_) {
        case Phase::kPriming:  // calibrate
            if (settings_.calibration_mode == kCalibrateBySample) {
                phase_ = Phase::kCalibrating;
                slide(2, false);
                return;
            }
            if (settings_.calibration_mode == kCalibrateByFrequency)
                frames_.bit_period = bit_period_for_rate(rate_);
            phase_ = Phase::kBetweenBlocks;
            continue;
        case Phase::kCalibrating:
            frames_.bit_period = clamp_length(int64_t{cycles_.cycle_history[0]} + cycles_.cycle_history[1]);
            phase_ = Phase::kBetweenBlocks;
            continue;
        case Phase::kBetweenBlocks:
            if (at_end) {
                phase_ = Phase::kFinished;
                continue;
            }
            begin_block(*reader_);
            phase_ = Phase::kReading;
            continue;
        case Phase::kReading:
            switch (read_block(*reader_, frames_, cycles_.samples_measured, at_end)) {
            case ReadStep::kSlide:
                slide(reader_->slide_cycles, true);
                return;
            case ReadStep::kNoBlock:
                phase_ = Phase::kFinished;
                continue;
            case ReadStep::kBlockDone:
                break;
            }
            {
                const size_t length = block_length(*reader_);
                block_.bytes.assign(reader_->block_buffer, reader_->block_end);
                block_.start_sample = reader_->started_at;
                block_.end_sample = cycles_.samples_measured;
                block_.rate = rate_;
                block_.frame_error = frames_.frame_error != 0;
                block_.first_error = block_.frame_error ? length : DecodedBlock::kNoError;
                block_.decoder = id_;
            }
            block_ready_ = true;
            phase_ = Phase::kBetweenBlocks;
            return;
        case Phase::kFinished:
            finished_ = true;
            return;
        }
    }
}

DecodedBlock Decoder::take_block()
{
    block_ready_ = false;
    return std::move(block_);
}

size_t Decoder::reading_length() const
{
    return phase_ == Phase::kReading && reader_->phase == ReadPhase::kStore ? block_length(*reader_) : 0;
}
