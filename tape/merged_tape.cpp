#include "tape/merged_tape.h"

#include <algorithm>

#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tape/file_order.h"
#include "tape/pass_alignment.h"
#include "tape/tape_report.h"

namespace {
bool is_last_block(const std::vector<uint8_t>& bytes)
{
    return tape_block_is_last(bytes.data(), bytes.size(), 1 + tape_block_name_length(bytes.data(), bytes.size()));
}

// The one header the damaged blocks of a place showed, or kNoBlock: those
// whose header did not come through lay at the same place, so are that block too.
int32_t damaged_place_header(const TapeSlot& slot)
{
    int32_t header = kNoBlock;
    for (const DamagedCapture& d : slot.damaged) {
        if (d.header == kNoBlock)
            continue;
        if (header != kNoBlock && d.header != header)
            return kNoBlock;
        header = d.header;
    }
    return header;
}
}  // namespace

bool MergedTape::repair_slot(const TapeSlot& slot, TapeSlot& repaired)
{
    if (slot_is_whole(slot))
        return false;
    std::vector<const TapeBlock*> readings;
    for (const DamagedCapture& d : slot.damaged) {
        std::vector<const TapeBlock*> of_capture;
        for (const TapeBlock& r : d.readings)
            of_capture.push_back(&r);
        std::stable_sort(of_capture.begin(), of_capture.end(), [](const TapeBlock* a, const TapeBlock* b) {
            return a->reading.decoder < b->reading.decoder;
        });
        readings.insert(readings.end(), of_capture.begin(), of_capture.end());
    }
    TapeBlock block;
    if (!repair_readings(readings, block))
        return false;
    repaired = slot;
    repaired.content = table.content_of_block(block.bytes(), block.length());
    repaired.header = table.header_of_block(block.bytes(), block.length());
    repaired.bytes.assign(block.bytes(), block.bytes() + block.length());
    repaired.repaired_from = block.repaired_from;
    repaired.bytes_by_vote = block.bytes_by_vote;
    return true;
}

PassBlocks MergedTape::begin_recording(const std::string& name)
{
    recordings.push_back(name);
    PassBlocks pass;
    pass.recording = static_cast<int>(recordings.size()) - 1;
    return pass;
}

void MergedTape::merge_recording(PassBlocks pass)
{
    slots = merge_slots(table, std::move(slots), std::move(pass.slots));
}

void MergedTape::write(ChunkWriter& chunks, TapeReport& report)
{
    report.recordings = recordings.size();
    const auto recording_name = [this](int recording) { return recordings[static_cast<size_t>(recording)]; };
    FileOrder order;
    for (const TapeSlot& merged_slot : slots) {
        // A place no recording read whole may be repaired from the damaged readings of all of them.
        TapeSlot repaired;
        const bool was_repaired = repair_slot(merged_slot, repaired);
        const TapeSlot& slot = was_repaired ? repaired : merged_slot;
        // Where the place lies, in the first recording that holds it.
        const bool read = !slot.readings.empty();
        const int recording = read ? slot.readings[0].recording : slot.damaged[0].recording;
        report.place_seen({read ? slot.readings[0].seconds : slot.damaged[0].seconds, recording_name(recording)},
                          {read ? slot.readings[0].end_seconds : slot.damaged[0].end_seconds,
                           recording_name(recording)});
        if (!slot_is_whole(slot)) {
            const int32_t place_header = damaged_place_header(slot);
            for (const DamagedCapture& d : slot.damaged) {
                const int32_t header = d.header != kNoBlock ? d.header : place_header;
                if (header == kNoBlock)
                    report.damaged_block(d.seconds, recording_name(d.recording));
                else
                    report.damaged_block_of(table.header(header).name, d.seconds, recording_name(d.recording));
            }
            continue;
        }
        // A repaired block is named as such; the damaged readings it was made from are it.
        for (size_t i = 0; i < slot.damaged.size() && !was_repaired; ++i)
            report.damaged_read_again_whole();
        const BlockHeader& header = table.header(slot.header);
        const BlockPlace place = order.place(header.name, header.number, true);
        if (place == BlockPlace::kStartsFile)
            chunks.write_file_start(order.first_file);
        else if (place == BlockPlace::kFollows)
            chunks.write_block_tone();
        else {
            report.block_skipped(header.name, header.number);
            continue;
        }
        chunks.write_tape_block(slot.bytes.data(), slot.bytes.size());
        const bool last = is_last_block(slot.bytes);
        report.block_written(header.name, header.number, last, place == BlockPlace::kStartsFile);
        if (slot.repaired_from > 0)
            report.block_repaired(header.name, header.number, slot.repaired_from, slot.bytes_by_vote);
        order.accept(place, header.name, header.number, last);
        if (report.recordings > 1 && slot.readings.size() == 1)
            report.sole_reading(header.name, header.number, recording_name(slot.readings[0].recording),
                                slot.readings[0].seconds);
    }
    chunks.write_closing_chunks();
}
