#include "tape/tape_places.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "decoder/frames.h"
#include "tape/block_checks.h"
#include "tape/block_repair.h"

namespace {
// Bit cells in a frame: a start bit, eight data bits and a stop bit.
constexpr double kFrameCells = 10;
// The measures catch a block's sync byte within a cell or so of each other;
// one caught a frame later is a frame away.
constexpr double kLinedUpSeconds = kFrameCells / 2 * kBitCellSeconds;

bool lined_up(const TapeBlock& a, const TapeBlock& b)
{
    return std::fabs(a.seconds() - b.seconds()) < kLinedUpSeconds;
}

// Samples a reading spans, or would span at the rate its bytes came at when
// its header asks for more bytes than it holds.
int64_t reading_span(const TapeBlock& r)
{
    const int64_t span = r.reading.end_sample - r.reading.start_sample;
    if (r.bad && r.length() > 0 && tape_block_header_is_good(r.bytes(), r.length())) {
        const size_t asked = tape_block_required_length(r.bytes(), r.length());
        if (asked > r.length())
            return span / static_cast<int64_t>(r.length()) * static_cast<int64_t>(asked);
    }
    return span;
}

// The length a place stands for, from its readings.
int64_t place_length(const TapePlace& place)
{
    int64_t asked = 0;
    int64_t longest = 0;
    for (const TapeBlock& r : place.readings) {
        if (!r.bad)
            return r.reading.end_sample - r.reading.start_sample;
        if (tape_block_header_is_good(r.bytes(), r.length()))
            asked = std::max(asked, reading_span(r));
        longest = std::max(longest, reading_span(r));
    }
    return asked > 0 ? asked : longest;
}

// The first whole reading by measure order; else the first damaged one whose header came through; else the first.
size_t choose(const TapePlace& place)
{
    const auto best = [&place](auto&& wanted) {
        size_t chosen = place.readings.size();
        for (size_t i = 0; i < place.readings.size(); ++i) {
            if (wanted(place.readings[i]) &&
                (chosen == place.readings.size() ||
                 place.readings[i].reading.decoder < place.readings[chosen].reading.decoder))
                chosen = i;
        }
        return chosen;
    };
    size_t chosen = best([](const TapeBlock& r) { return !r.bad; });
    if (chosen == place.readings.size())
        chosen = best([](const TapeBlock& r) { return tape_block_header_is_good(r.bytes(), r.length()); });
    if (chosen == place.readings.size())
        chosen = best([](const TapeBlock&) { return true; });
    return chosen;
}
}  // namespace

void PlaceGatherer::add(TapeBlock reading)
{
    pending_.push_back(std::move(reading));
}

std::vector<TapePlace> PlaceGatherer::take_settled(int64_t frontier)
{
    return take(frontier, false);
}

std::vector<TapePlace> PlaceGatherer::take_all()
{
    return take(0, true);
}

std::vector<TapePlace> PlaceGatherer::take(int64_t frontier, bool all)
{
    // By sync byte, then measure: the places do not depend on the order the readings came in.
    std::stable_sort(pending_.begin(), pending_.end(), [](const TapeBlock& a, const TapeBlock& b) {
        if (a.reading.start_sample != b.reading.start_sample)
            return a.reading.start_sample < b.reading.start_sample;
        return a.reading.decoder < b.reading.decoder;
    });
    std::vector<TapePlace> settled;
    size_t next = 0;
    while (next < pending_.size()) {
        TapePlace place;
        const int64_t first = pending_[next].reading.start_sample;
        place.readings.push_back(std::move(pending_[next++]));
        while (gather_ && next < pending_.size() && pending_[next].reading.start_sample - first < place_length(place))
            place.readings.push_back(std::move(pending_[next++]));
        // A reading still to come may begin anywhere from the frontier on.
        const int64_t joins_before = gather_ ? first + place_length(place) : first + 1;
        if (!all && joins_before > frontier) {
            next -= place.readings.size();
            for (size_t i = 0; i < place.readings.size(); ++i)
                pending_[next + i] = std::move(place.readings[i]);
            break;
        }
        place.chosen = choose(place);
        settled.push_back(std::move(place));
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(next));
    return settled;
}

std::vector<const TapeBlock*> lined_up_readings(const std::vector<TapeBlock>& readings)
{
    // The reading the most others line up with, the earliest of those.
    const TapeBlock* first = nullptr;
    ptrdiff_t most = 0;
    for (const TapeBlock& r : readings) {
        const ptrdiff_t count =
            std::count_if(readings.begin(), readings.end(), [&r](const TapeBlock& o) { return lined_up(r, o); });
        if (count > most || (count == most && r.seconds() < first->seconds())) {
            most = count;
            first = &r;
        }
    }
    std::vector<const TapeBlock*> lined;
    for (const TapeBlock& r : readings) {
        if (first && (most < 2 || lined_up(*first, r)))
            lined.push_back(&r);
    }
    std::stable_sort(lined.begin(), lined.end(),
                     [](const TapeBlock* a, const TapeBlock* b) { return a->reading.decoder < b->reading.decoder; });
    return lined;
}

bool repair_readings(const std::vector<const TapeBlock*>& readings, TapeBlock& repaired)
{
    const BlockRepair repair = repair_block(readings);
    if (!repair.repaired)
        return false;
    DecodedBlock block;
    block.bytes = repair.bytes;
    block.start_sample = readings.front()->reading.start_sample;
    block.end_sample = readings.front()->reading.end_sample;
    block.rate = readings.front()->reading.rate;
    block.decoder = readings.front()->reading.decoder;
    block.baud = readings.front()->reading.baud;
    for (const TapeBlock* r : readings) {
        block.start_sample = std::min(block.start_sample, r->reading.start_sample);
        block.end_sample = std::max(block.end_sample, r->reading.end_sample);
    }
    repaired = judge_block(std::move(block));
    repaired.repaired_from = repair.readings;
    repaired.bytes_by_vote = repair.bytes_by_vote;
    return !repaired.bad;
}

bool repair_place(TapePlace& place)
{
    if (place.readings.size() < 2 || !place.block().bad)
        return false;
    // In order of the measures: the first offers its value first where the vote is in doubt.
    TapeBlock repaired;
    if (!repair_readings(lined_up_readings(place.readings), repaired))
        return false;
    place.readings.push_back(std::move(repaired));
    place.chosen = place.readings.size() - 1;
    return true;
}
