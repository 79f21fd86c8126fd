/*
 * Builds the per-recording map of a run, where each shown block carries a state, a time span, a
 * name and number when known, a size and a line on how it was read. map_block_of_place turns one
 * place's block into a shown block. add_merged_blocks sorts the merged slots' whole and damaged
 * readings into the recording each came from, then orders every recording's list by start time.
 * add_missing_blocks and add_unread_signal append missing stretches after whatever is already
 * there, without sorting. map_outcome gives the one-line title.
 */
#include "map/map_blocks.h"

#include <algorithm>

#include "decoder/cycles.h"
#include "tape/merged_tape.h"
#include "tape/tape_places.h"
#include "tape/tape_report.h"

namespace {
// A block's first byte is its sync byte; its name follows, then its zero and its two number bytes.
constexpr size_t kNameShownAfter = 2;
// A damaged block shows its name only when its length runs more than 2 bytes past the name, and
// its number only when it runs more than 12 past it. For example, name_length 5 and length 8 show
// the name (7 < 8) but not the number (17 is not below 8), so the number stays -1.
constexpr size_t kNumberShownAfter = 12;

// Any value other than the peak and sign measures reads as "filtered".
const char* measure_word(int decoder)
{
    switch (static_cast<CycleMeasure>(decoder)) {
    case CycleMeasure::kPeak:
        return "peak";
    case CycleMeasure::kSign:
        return "sign";
    default:
        return "filtered";
    }
}

// "the peak measure", "the peak and sign measures".
std::string measures_text(std::vector<int> decoders)
{
    // Sorting and then dropping duplicates names each measure once, so {2, 0, 2} gives two names
    // joined by " and ", and three give "a, b and c".
    std::sort(decoders.begin(), decoders.end());
    decoders.erase(std::unique(decoders.begin(), decoders.end()), decoders.end());
    std::string text = "the ";
    for (size_t i = 0; i < decoders.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == decoders.size() ? " and " : ", ") + measure_word(decoders[i]);
    return text + (decoders.size() == 1 ? " measure" : " measures");
}

std::string repair_text(size_t readings, size_t bytes_by_vote)
{
    return "repaired from " + std::to_string(readings) + " readings, " + std::to_string(bytes_by_vote) +
           (bytes_by_vote == 1 ? " byte" : " bytes") + " by vote";
}

// Empty when there are no readings, so no "damaged as read by" line appears.
std::string damaged_text(const std::vector<TapeBlock>& readings)
{
    std::vector<int> decoders;
    for (const TapeBlock& r : readings)
        decoders.push_back(r.reading.decoder);
    return decoders.empty() ? "" : "damaged as read by " + measures_text(decoders);
}

// A place as the report gives it: "1:02.3", or "pass2.wav 1:02.3" of several recordings.
std::string where(const RecordingPlace& place)
{
    return (place.recording.empty() ? "" : place.recording + " ") + recording_position(place.seconds);
}

// An empty name matches only when the map holds exactly one recording; otherwise no match gives
// null, and the callers skip that recording.
RecordingMap* recording_named(RunMap& map, const std::string& name)
{
    for (RecordingMap& r : map.recordings)
        if (r.name == name || (name.empty() && map.recordings.size() == 1))
            return &r;
    return nullptr;
}
}  // namespace

MapBlock map_block_of_place(const TapePlace& place, bool written)
{
    const TapeBlock& block = place.block();
    // The shown block starts as written, with the block's own span and length; a number of -1
    // means no number is shown.
    MapBlock shown{MapState::kWritten, block.seconds(), block.end_seconds(), "", -1, block.length(), ""};
    if (block.bad) {
        shown.state = MapState::kDamaged;
        // Only what was surely read, as the progress line shows it.
        if (block.name_length + kNameShownAfter < block.length())
            shown.name = block.name();
        if (block.name_length + kNumberShownAfter < block.length())
            shown.number = block.number();
        shown.read_by = damaged_text(place.readings);
        return shown;
    }
    shown.name = block.name();
    shown.number = block.number();
    // A block rebuilt from several readings shows how, and only a written one counts as repaired;
    // an unwritten one is shown as skipped either way.
    if (block.repaired_from > 0) {
        shown.state = written ? MapState::kRepaired : MapState::kSkipped;
        shown.read_by = repair_text(block.repaired_from, block.bytes_by_vote);
    } else {
        shown.state = written ? MapState::kWritten : MapState::kSkipped;
        shown.read_by = "read whole by " + measures_text({block.reading.decoder});
    }
    return shown;
}

void add_merged_blocks(RunMap& map, const MergedTape& merged)
{
    // Indexes map.recordings by the reading's recording number.
    const auto into = [&](int recording) -> std::vector<MapBlock>& {
        return map.recordings[static_cast<size_t>(recording)].blocks;
    };
    for (size_t i = 0; i < merged.slots.size(); ++i) {
        const TapeSlot& slot = merged.slots[i];
        // slot_written and slot_repaired may be shorter than slots; a slot past their end counts
        // as neither written nor repaired.
        const bool written = i < merged.slot_written.size() && merged.slot_written[i];
        const bool repaired = i < merged.slot_repaired.size() && merged.slot_repaired[i];
        for (const Reading& r : slot.readings) {
            const BlockHeader& header = merged.table.header(slot.header);
            into(r.recording)
                .push_back({written ? MapState::kWritten : MapState::kSkipped, r.seconds, r.end_seconds, header.name,
                            header.number, slot.bytes.size(), "read whole by " + measures_text({r.decoder})});
        }
        for (const DamagedReading& d : slot.damaged) {
            MapBlock block{MapState::kDamaged, d.seconds, d.end_seconds, "", -1, 0, damaged_text(d.readings)};
            // A damaged block's size is the longest of its readings.
            for (const TapeBlock& reading : d.readings)
                block.bytes = std::max(block.bytes, reading.length());
            if (d.header != kNoBlock) {
                block.name = merged.table.header(d.header).name;
                block.number = merged.table.header(d.header).number;
            }
            // The repair note goes before the damage note only when the slot was both repaired and
            // written.
            if (repaired && written) {
                block.state = MapState::kRepaired;
                block.read_by = repair_text(slot.repaired_from, slot.bytes_by_vote) + "; " + block.read_by;
            }
            into(d.recording).push_back(std::move(block));
        }
    }
    // The stable sort keeps blocks that start at the same second in the order they were added.
    for (RecordingMap& r : map.recordings)
        std::stable_sort(r.blocks.begin(), r.blocks.end(),
                         [](const MapBlock& a, const MapBlock& b) { return a.seconds < b.seconds; });
}

void add_missing_blocks(RunMap& map, const TapeReport& report)
{
    for (const MissingBlock& m : report.missing_blocks()) {
        const RecordingPlace& after = m.span.after;
        const RecordingPlace& before = m.span.before;
        const std::string stretch = "between " + where(after) + " and " + where(before);
        // A stretch that runs from one recording into the next is drawn in each, to its end and from its start.
        RecordingMap* first = recording_named(map, after.recording);
        RecordingMap* last = recording_named(map, before.recording);
        // When both ends lie in one recording, a single block runs from the last block before the
        // gap to the first after it.
        if (first && first == last) {
            first->blocks.push_back({MapState::kMissing, after.seconds, before.seconds, m.name, m.number, 0, stretch});
            continue;
        }
        // The earlier recording is drawn to the end of its signal and the later one from 0
        // seconds; a side whose recording is not found is left out.
        if (first)
            first->blocks.push_back(
                {MapState::kMissing, after.seconds, first->signal.seconds(), m.name, m.number, 0, stretch});
        if (last)
            last->blocks.push_back({MapState::kMissing, 0.0, before.seconds, m.name, m.number, 0, stretch});
    }
}

void add_unread_signal(RunMap& map, const TapeReport& report)
{
    for (const UnreadSignal& u : report.unread_signal) {
        const std::string text =
            "tape signal from " + where(u.start) + " to " + recording_position(u.end.seconds) + " gave no block";
        // Drawn only in the recording where the signal starts, using the end's seconds as they
        // are.
        if (RecordingMap* recording = recording_named(map, u.start.recording))
            recording->blocks.push_back({MapState::kMissing, u.start.seconds, u.end.seconds, "", -1, 0, text});
    }
}

std::string map_outcome(const TapeReport& report, bool image_written)
{
    // With no image, the message depends on whether any block was read whole.
    if (!image_written)
        return report.blocks_read_whole > 0 ? "no block could be written, no image" : "no block read whole, no image";
    const std::vector<std::string> incomplete = report.incomplete_names();
    const size_t files = report.copies.size();
    std::string text = std::to_string(files) + (files == 1 ? " file" : " files");
    const std::string unread = report.unread_signal.empty() ? "" : "; tape signal gave no block";
    if (incomplete.empty())
        return text + (files == 1 ? ", whole" : ", every one whole") + unread;
    // The title stays one line: the report names them all.
    constexpr size_t kNamed = 4;
    text += "; incomplete: ";
    // At most kNamed names are given; for example, six incomplete files show four names and then "
    // and 2 more".
    for (size_t i = 0; i < incomplete.size() && i < kNamed; ++i)
        text += (i == 0 ? "" : ", ") + map_shown_name(incomplete[i]);
    if (incomplete.size() > kNamed)
        text += " and " + std::to_string(incomplete.size() - kNamed) + " more";
    return text + unread;
}
