#include "driver/recording_reader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sources/input_level.h"
#include "tape/block_checks.h"

namespace {
// Samples handed to the decoders at a time: a capture buffer's worth.
constexpr size_t kReadSamples = 4096;
}  // namespace

RecordingReader::RecordingReader(const Settings& settings, int32_t rate)
    : places_(settings.measures().size() > 1), rate_(rate)
{
    for (CycleMeasure measure : settings.measures()) {
        DecoderSettings d = settings.decoder;
        d.measure = measure;
        d.asked_length = tape_block_asked_length;
        // A block names the measure that read it by its number: the order the places prefer them in.
        decoders_.push_back(std::make_unique<Decoder>(d, rate, static_cast<int>(measure)));
    }
}

void RecordingReader::take_blocks(Decoder& decoder)
{
    places_.add(judge_block(decoder.take_block()));
}

void RecordingReader::hand_on(const std::function<void(const TapePlace&)>& take, bool all)
{
    int64_t frontier = std::numeric_limits<int64_t>::max();
    for (const auto& decoder : decoders_)
        frontier = std::min(frontier, decoder->frontier());
    for (TapePlace& place : all ? places_.take_all() : places_.take_settled(frontier)) {
        // Decided before the block is written, so that it is written in its place.
        repair_place(place);
        placed_.emplace_back(place.block().reading.start_sample, place.block().reading.end_sample);
        take(place);
    }
}

void RecordingReader::feed(const int8_t* samples, size_t count)
{
    for (const auto& decoder : decoders_) {
        for (size_t done = 0; done < count;) {
            done += decoder->take(samples + done, count - done);
            if (decoder->block_ready())
                take_blocks(*decoder);
        }
    }
}

// Some measure hears carrier, or reads a block.
bool RecordingReader::hears_tape() const
{
    for (const auto& decoder : decoders_)
        if (decoder->frames().carrier_detected || decoder->reading_length() > 0 || decoder->reading_slow())
            return true;
    return false;
}

void RecordingReader::read(SoundSource& source, LiveStatus* status, const std::function<void(const TapePlace&)>& take)
{
    std::vector<int8_t> samples(kReadSamples);
    for (;;) {
        const size_t count = source.read(samples.data(), samples.size());
        const InputLevel level = input_level(samples.data(), static_cast<uint32_t>(count));
        lowest_ = std::min(lowest_, level.lowest);
        highest_ = std::max(highest_, level.highest);
        if (status)
            status->take(samples.data(), static_cast<uint32_t>(count), hearing());
        if (copy_)
            copy_(samples.data(), count);
        if (!track_) {
            // Fed a capture buffer's worth at a time, so that what is heard is known for each.
            feed(samples.data(), count);
            note_heard(level, count);
        } else {
            // Fed a tenth of a second at most at a time, so that what is heard is known for each.
            for (size_t done = 0; done < count;) {
                const size_t part = std::min(count - done, track_->room());
                feed(samples.data() + done, part);
                track_->take(samples.data() + done, part, hears_tape());
                note_heard(input_level(samples.data() + done, static_cast<uint32_t>(part)), part);
                done += part;
            }
        }
        hand_on(take, false);
        if (count == 0 || source.at_end())
            break;
    }
    for (const auto& decoder : decoders_) {
        while (!decoder->finished()) {
            decoder->finish();
            if (decoder->block_ready())
                take_blocks(*decoder);
        }
    }
    hand_on(take, true);
}

void RecordingReader::note_heard(const InputLevel& level, size_t count)
{
    const int64_t start = samples_read_;
    samples_read_ += static_cast<int64_t>(count);
    // A measure's frames stand still through silence, which brings it no cycle: silence is never signal.
    if (count == 0 || level.highest - level.lowest < 2 * kSilentBelow || !hears_tape())
        return;
    // Signal broken by less than half a second is one stretch: a drop of the tone, a gap between blocks.
    const int64_t join = rate_ / 2;
    if (!heard_.empty() && start - heard_.back().second <= join)
        heard_.back().second = samples_read_;
    else
        heard_.emplace_back(start, samples_read_);
}

std::vector<SignalStretch> RecordingReader::unread_signal() const
{
    std::vector<SignalStretch> unread;
    if (rate_ <= 0)
        return unread;
    for (const auto& [start, end] : heard_) {
        if (end - start <= rate_)
            continue;
        const bool placed = std::any_of(placed_.begin(), placed_.end(), [&, start = start, end = end](const auto& p) {
            return p.first < end && p.second > start;
        });
        if (!placed)
            unread.push_back({static_cast<double>(start) / rate_, static_cast<double>(end) / rate_});
    }
    return unread;
}

bool RecordingReader::silent() const
{
    // A steady level, wherever it lies (an all-zero unsigned file reads as the bottom of the range), is no sound.
    return highest_ - lowest_ < 2 * kSilentBelow;
}

Hearing RecordingReader::hearing() const
{
    const Decoder* best = decoders_.front().get();
    for (const auto& decoder : decoders_) {
        if (decoder->reading_length() > best->reading_length() ||
            (best->reading_length() == 0 && !best->frames().carrier_detected && decoder->frames().carrier_detected))
            best = decoder.get();
    }
    return hearing_of(*best);
}
