#include "decoder/decoder.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

Decoder::Decoder(const DecoderSettings& settings, int32_t rate, int id)
    : settings_(settings),
      rate_(rate),
      id_(id),
      reader_(std::make_unique<BlockReader>()),
      slow_(rate, id, settings.asked_length)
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
    while (ready_.empty() && !finished_) {
        if (at_boundary_) {
            if (i == count)
                break;  // whether the input ended is known only with the next sample
            step(false);
            continue;
        }
        if constexpr (M == CycleMeasure::kFiltered) {
            if (take_queued(true))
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
        if (filtered_)
            flush_filtered();
        int64_t length = 0;
        int64_t taken = 0;
        // The cycle the end cut short holds samples past it.
        if (end_cycle(length, taken))
            cycle_done(length, taken, false);
    }
    // Past the end every sample reads -1, as a source hands it out there.
    while (ready_.empty() && !finished_) {
        if (at_boundary_ && phase_ != Phase::kFinished) {
            step(true);
            continue;
        }
        // Once no block is searched for, cycles go on only for a reading carried on.
        if (phase_ == Phase::kFinished && !carried_.active) {
            slow_.finish();
            while (slow_.block_ready())
                ready_.push_back(slow_.take_block());
            finished_ = true;
            break;
        }
        if (take_queued(false))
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
        cycle_done(length, taken, false);
    }
}

// The filtered measure decides a cell a window after its end: the cells the
// input ended within that of are decided over silence after it, and those
// heard whole before the end count as read.
void Decoder::flush_filtered()
{
    const double heard_until = filtered_heard_until(*filtered_);
    // Two cells of silence decide every cell begun before the end.
    const auto flush = static_cast<int64_t>(2 * filtered_input_cell(*filtered_)) + 1;
    for (int64_t i = 0; i < flush && ready_.empty() && !finished_;) {
        if (at_boundary_) {
            step(false);  // the window is not yet past the cells heard
            continue;
        }
        const bool queued_real = filtered_last_cell_end(*filtered_) <= heard_until;
        if (take_queued(queued_real))
            continue;
        int64_t length = 0;
        int64_t taken = 0;
        ++i;
        if (!measure<CycleMeasure::kFiltered>(0, false, length, taken))
            continue;
        cycle_done(length, taken, filtered_last_cell_end(*filtered_) <= heard_until);
    }
}

bool Decoder::take_queued(bool real)
{
    if (!filtered_ || !filtered_->queued)
        return false;
    const int32_t queued = filtered_->queued;
    filtered_->queued = 0;
    cycle_done(queued, 0, real);  // a 1 bit's second cycle takes no sample
    return true;
}

// The slow reader times its cycles by their lengths, which the filtered
// measure hands out some cells behind the samples, by a lag that wanders
// with its clock; they are set back on the samples only while no frame is
// being read, where that cannot tear one apart.
void Decoder::take_slow(int64_t length)
{
    constexpr int64_t kDriftCells = 8;
    slow_time_ += length;
    if (slow_.idle() && std::llabs(slow_time_ - cycles_.samples_measured) > kDriftCells * frames_.bit_period + 1)
        slow_time_ = cycles_.samples_measured;
    slow_.take_cycle(length, slow_time_, frames_.bit_period);
    while (slow_.block_ready())
        ready_.push_back(slow_.take_block());
}

void Decoder::cycle_done(int64_t length, int64_t taken, bool real)
{
    const uint8_t certainty = filtered_ ? static_cast<uint8_t>(filtered_->bit_certainty * kCertain + 0.5) : kCertain;
    push_cycle(cycles_, length, taken, certainty);
    phantom_cycles_ = real ? 0 : std::min(phantom_cycles_ + 1, kHistoryLength);
    if (real)
        take_slow(length);
    if (carried_.active && --carried_.slide_left == 0)
        carry_on();
    if (--slide_left_ > 0)
        return;
    if (slide_decodes_)
        decode_frame(frames_, cycles_);
    at_boundary_ = true;
}

bool Decoder::frame_heard(const FrameState& frames) const
{
    // No cycle the frame was decoded from holds samples past the end of the
    // input. The second cycle of a 1 stop bit is not looked at; at the end of
    // a recording it is the one cut short.
    const int32_t unexamined = frames.frame_flags & kStopBitWasOne ? 1 : 0;
    return phantom_cycles_ <= kHistoryLength - frames.frame_cycles + unexamined;
}

void Decoder::append_certainty(std::vector<uint8_t>& certainty, const FrameState& frames) const
{
    if (!filtered_)
        return;
    for (int8_t entry : frames.data_bit_entry)
        certainty.push_back(cycles_.certainty[entry]);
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
            certainty_.clear();
            phase_ = Phase::kReading;
            continue;
        case Phase::kReading: {
            const size_t before = block_length(*reader_);
            const ReadStep read = read_block(*reader_, frames_, cycles_.samples_measured, at_end, frame_heard(frames_));
            if (block_length(*reader_) > before)
                append_certainty(certainty_, frames_);
            switch (read) {
            case ReadStep::kSlide:
                slide(reader_->slide_cycles, true);
                return;
            case ReadStep::kNoBlock:
                phase_ = Phase::kFinished;
                continue;
            case ReadStep::kBlockDone:
                break;
            }
            block_read();
            phase_ = Phase::kBetweenBlocks;
            return;
        }
        case Phase::kFinished:
            // A reading carried on ends with the input, once its frames there are judged.
            finished_ = !carried_.active;
            return;
        }
    }
}

void Decoder::block_read()
{
    DecodedBlock block;
    const size_t length = block_length(*reader_);
    block.bytes.assign(reader_->block_buffer, reader_->block_end);
    block.start_sample = reader_->started_at;
    block.end_sample = cycles_.samples_measured;
    block.rate = rate_;
    block.frame_error = frames_.frame_error != 0;
    block.first_error = block.frame_error ? length : DecodedBlock::kNoError;
    block.decoder = id_;
    block.bit_certainty = certainty_;
    const size_t asked =
        block.frame_error && settings_.asked_length ? settings_.asked_length(block.bytes.data(), length) : 0;
    if (asked <= length || asked > kBlockBufferSize || carried_.active) {
        ready_.push_back(std::move(block));
        return;
    }
    // Its header asks for more: the frames after the failed one are read on.
    carried_.active = true;
    carried_.block = std::move(block);
    carried_.asked = asked;
    carried_.frames = frames_;
    carried_.slide_left = frames_.frame_cycles;
    carried_.realigned = 0;
}

void Decoder::carry_on()
{
    // A frame whose start bit reads 1 begins a cycle early, where a misread
    // cycle before it put it: the frame is looked for a cycle or two on.
    constexpr int32_t kMostRealigned = 2;
    CarriedReading& c = carried_;
    decode_frame(c.frames, cycles_);
    if (!frame_heard(c.frames) || c.frames.carrier_detected) {
        end_carried();
        return;
    }
    if ((c.frames.frame_flags & kStartBitWasOne) && c.realigned < kMostRealigned) {
        ++c.realigned;
        c.slide_left = 1;
        return;
    }
    c.realigned = 0;
    c.block.bytes.push_back(c.frames.frame_byte);
    append_certainty(c.block.bit_certainty, c.frames);
    if (c.block.bytes.size() >= c.asked) {
        end_carried();
        return;
    }
    c.slide_left = c.frames.frame_cycles;
}

void Decoder::end_carried()
{
    carried_.active = false;
    carried_.block.end_sample = cycles_.samples_measured;
    ready_.push_back(std::move(carried_.block));
    if (phase_ == Phase::kFinished)
        finished_ = true;
}

DecodedBlock Decoder::take_block()
{
    DecodedBlock block = std::move(ready_.front());
    ready_.pop_front();
    return block;
}

size_t Decoder::reading_length() const
{
    return phase_ == Phase::kReading && reader_->phase == ReadPhase::kStore ? block_length(*reader_) : 0;
}

int64_t Decoder::frontier() const
{
    const int64_t main = reading_length() > 0 ? reader_->started_at : cycles_.samples_measured;
    const int64_t with_slow = std::min(main, slow_.frontier(main));
    return carried_.active ? std::min(with_slow, carried_.block.start_sample) : with_slow;
}
