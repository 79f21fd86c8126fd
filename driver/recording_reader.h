#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "decoder/decoder.h"
#include "driver/live_status.h"
#include "driver/settings.h"
#include "map/signal_track.h"
#include "sources/input_level.h"
#include "sources/sound_source.h"
#include "tape/tape_places.h"

// A stretch of a recording, in seconds from its start.
struct SignalStretch {
    double start;
    double end;
};

// Reads one recording with the measures the settings ask for, side by side:
// one decoder each, all fed the same samples as the source hands them over,
// so that a pipe or a capture is read once. What they read is handed on
// place by place, in tape order; with one measure each block is a place.
class RecordingReader {
public:
    // Decoders for samples taken at rate.
    RecordingReader(const Settings& settings, int32_t rate);

    // Reads the open source to its end; take gets each place once no reading
    // still to come can join it, and status (when given) each buffer.
    void read(SoundSource& source, LiveStatus* status, const std::function<void(const TapePlace&)>& take);
    // What the best-placed measure hears now: the one furthest into a block, else one that hears carrier.
    Hearing hearing() const;
    // True when every sample read so far lay within a silent span (all zero, or a steady level).
    bool silent() const;
    // True when the source gave no sample at all.
    bool empty() const { return highest_ < lowest_; }
    // From now on the samples read are summed up into track too, a tenth of a second at a time.
    void keep_track(SignalTrack* track) { track_ = track; }
    // After read: the stretches of tape signal (carrier, or a block being
    // read) of over a second that no place lay in, in seconds from the start.
    std::vector<SignalStretch> unread_signal() const;
    // From now on every sample read is handed to copy too, in order, as it comes.
    void copy_samples_to(std::function<void(const int8_t* samples, size_t count)> copy) { copy_ = std::move(copy); }

private:
    void feed(const int8_t* samples, size_t count);
    bool hears_tape() const;
    void take_blocks(Decoder& decoder);
    void hand_on(const std::function<void(const TapePlace&)>& take, bool all);

    std::vector<std::unique_ptr<Decoder>> decoders_;
    int lowest_ = 127;    // the lowest sample read
    int highest_ = -128;  // the highest
    // count samples more were read, at level: tape signal when some measure hears it.
    void note_heard(const InputLevel& level, size_t count);

    PlaceGatherer places_;
    SignalTrack* track_ = nullptr;
    int32_t rate_;
    int64_t samples_read_ = 0;
    // Where tape signal was heard, in samples, stretches closer than a moment joined; and where places lay.
    std::vector<std::pair<int64_t, int64_t>> heard_;
    std::vector<std::pair<int64_t, int64_t>> placed_;
    std::function<void(const int8_t*, size_t)> copy_;
};
