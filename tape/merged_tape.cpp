/*
 * Merges several recordings of one tape into one sequence of places and writes it out.
 * begin_recording adds a name and hands back a pass whose recording number is that name's index,
 * so it must come before that pass is filled and merged. merge_recording folds a filled pass into
 * the slots through merge_slots, sharing one BlockTable, so equal blocks get equal numbers. write
 * comes after every merge: it walks the slots in order, repairs damaged ones where it can, feeds
 * each place to a TapeAssembler, and fills slot_written and slot_repaired.
 */
#include "tape/merged_tape.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tape/pass_alignment.h"
#include "tape/tape_assembler.h"
#include "tape/tape_report.h"

namespace {
// The one header the damaged blocks of a place showed, or kNoBlock: those
// whose header did not come through lay at the same place, so are that block too.
int32_t damaged_place_header(const TapeSlot& slot)
{
    // Readings with no header are skipped; two different headers give kNoBlock. For example,
    // headers {kNoBlock, 5, 5} give 5, and {5, 7} give kNoBlock.
    int32_t header = kNoBlock;
    for (const DamagedReading& d : slot.damaged) {
        if (d.header == kNoBlock)
            continue;
        if (header != kNoBlock && d.header != header)
            return kNoBlock;
        header = d.header;
    }
    return header;
}
}  // namespace

// A whole slot is never repaired. The lined-up readings of every damaged reading, from every
// recording, are pooled into one repair.
bool MergedTape::repair_slot(const TapeSlot& slot, TapeSlot& repaired)
{
    if (slot_is_whole(slot))
        return false;
    std::vector<const TapeBlock*> readings;
    for (const DamagedReading& d : slot.damaged) {
        const std::vector<const TapeBlock*> of_reading = lined_up_readings(d.readings);
        readings.insert(readings.end(), of_reading.begin(), of_reading.end());
    }
    TapeBlock block;
    if (!repair_readings(readings, block))
        return false;
    // The copy keeps the slot's damaged list and has no whole readings. content and header are
    // interned from the repaired bytes, which makes the result whole for slot_is_whole.
    repaired = slot;
    repaired.content = table.content_of_block(block.bytes(), block.length());
    repaired.header = table.header_of_block(block.bytes(), block.length());
    repaired.bytes.assign(block.bytes(), block.bytes() + block.length());
    repaired.repaired_from = block.repaired_from;
    repaired.bytes_by_vote = block.bytes_by_vote;
    repaired.baud = block.reading.baud;
    return true;
}

PassBlocks MergedTape::begin_recording(const std::string& name)
{
    // The returned recording number is this name's index, which write's recording_name turns back
    // into the name.
    recordings.push_back(name);
    PassBlocks pass;
    pass.recording = static_cast<int>(recordings.size()) - 1;
    return pass;
}

bool MergedTape::shares_a_block(const PassBlocks& pass) const
{
    // These hold every content and header the merge has, damaged headers included, without
    // kNoBlock, so a place with nothing read cannot match.
    std::set<int32_t> contents, headers;
    for (const TapeSlot& slot : slots) {
        contents.insert(slot.content);
        headers.insert(slot.header);
        for (const DamagedReading& damaged : slot.damaged)
            headers.insert(damaged.header);
    }
    contents.erase(kNoBlock);
    headers.erase(kNoBlock);
    bool pass_holds_one = false;
    for (const TapeSlot& slot : pass.slots) {
        std::vector<int32_t> seen = {slot.header};
        for (const DamagedReading& damaged : slot.damaged)
            seen.push_back(damaged.header);
        if (slot.content != kNoBlock && contents.count(slot.content))
            return true;
        for (const int32_t header : seen) {
            if (header == kNoBlock)
                continue;
            pass_holds_one = true;
            if (headers.count(header))
                return true;
        }
        pass_holds_one = pass_holds_one || slot.content != kNoBlock;
    }
    // With no match, a pass that read no content or header, or a merge that holds none, still
    // counts as sharing. An empty merge therefore accepts any first pass.
    return !pass_holds_one || (contents.empty() && headers.empty());
}

void MergedTape::merge_recording(PassBlocks pass)
{
    slots = merge_slots(table, std::move(slots), std::move(pass.slots));
}

void MergedTape::write(ChunkWriter& chunks, TapeReport& report)
{
    // The count is stored first, so sole_recording below is only named when more than one
    // recording was merged.
    report.recordings = recordings.size();
    const auto recording_name = [this](int recording) { return recordings[static_cast<size_t>(recording)]; };
    TapeAssembler assembler(&chunks, report);
    // Both vectors are resized on every call, so they always match slots.
    slot_written.assign(slots.size(), false);
    slot_repaired.assign(slots.size(), false);
    for (size_t i = 0; i < slots.size(); ++i) {
        // A place no recording read whole may be repaired from the damaged readings of all of them.
        TapeSlot repaired;
        const bool made = repair_slot(slots[i], repaired);
        const TapeSlot& slot = made ? repaired : slots[i];
        // Where the place lies, in the first recording that holds it.
        const bool read = !slot.readings.empty();
        // A slot with no whole reading (a repaired one included) is placed by its first damaged
        // reading. Every slot is expected to hold at least one of the two.
        const int recording = read ? slot.readings[0].recording : slot.damaged[0].recording;
        const RecordingPlace start{read ? slot.readings[0].seconds : slot.damaged[0].seconds,
                                   recording_name(recording)};
        const RecordingPlace end{read ? slot.readings[0].end_seconds : slot.damaged[0].end_seconds,
                                 recording_name(recording)};
        if (!slot_is_whole(slot)) {
            // An unrepaired place is reported once per damaged reading. A reading whose own header
            // was lost borrows the place's single header, when there is one, for its name.
            const int32_t place_header = damaged_place_header(slot);
            for (const DamagedReading& d : slot.damaged) {
                const int32_t header = d.header != kNoBlock ? d.header : place_header;
                std::optional<std::string> name;
                if (header != kNoBlock)
                    name = table.header(header).name;
                assembler.take_damaged({d.seconds, recording_name(d.recording)},
                                       {d.end_seconds, recording_name(d.recording)}, name);
            }
            continue;
        }
        // A repaired block is named as such; the damaged readings it was made from are it.
        for (size_t k = 0; k < slot.damaged.size() && !made; ++k)
            report.damaged_read_again_whole();
        BlockOrigin origin{start, end, slot.repaired_from, slot.bytes_by_vote, "", slot.baud};
        if (report.recordings > 1 && slot.readings.size() == 1)
            origin.sole_recording = recording_name(slot.readings[0].recording);
        // Written means the assembler kept the block; a block it did not keep stays false.
        slot_written[i] = assembler.take_block(slot.bytes.data(), slot.bytes.size(), origin) == Placement::kKept;
        slot_repaired[i] = made;
    }
    // finish runs once, after every slot has been taken.
    assembler.finish();
}
