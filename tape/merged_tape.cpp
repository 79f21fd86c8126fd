#include "tape/merged_tape.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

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

bool MergedTape::shares_a_block(const PassBlocks& pass) const
{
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
    return !pass_holds_one || (contents.empty() && headers.empty());
}

void MergedTape::merge_recording(PassBlocks pass)
{
    slots = merge_slots(table, std::move(slots), std::move(pass.slots));
}

namespace {
// The copies of files a merged tape holds: each begun by a block 0 read
// whole, holding the blocks of its file read whole after it, gaps and all,
// up to the next block 0 or another file.
struct TapeCopies {
    struct Copy {
        int32_t name_id;
        std::map<int32_t, size_t> blocks;  // by block number: the slot
    };
    std::vector<Copy> copies;
    std::vector<int> of_slot;  // the copy each slot belongs to, or -1

    TapeCopies(const std::vector<TapeSlot>& tape, const BlockTable& table) : of_slot(tape.size(), -1)
    {
        for (size_t i = 0; i < tape.size(); ++i) {
            if (!slot_is_whole(tape[i]))
                continue;
            const BlockHeader& h = table.header(tape[i].header);
            if (h.number == 0) {
                copies.push_back({h.name_id, {}});
            } else if (copies.empty() || copies.back().name_id != h.name_id ||
                       h.number <= copies.back().blocks.rbegin()->first) {
                continue;
            }
            copies.back().blocks[h.number] = i;
            of_slot[i] = static_cast<int>(copies.size()) - 1;
        }
    }

    // The same version of the file: every block both copies hold is the same block.
    bool same_version(const std::vector<TapeSlot>& tape, const Copy& a, const Copy& b) const
    {
        for (const auto& [number, slot] : a.blocks) {
            const auto other = b.blocks.find(number);
            if (other != b.blocks.end() && tape[other->second].content != tape[slot].content)
                return false;
        }
        return true;
    }

    // A slot of another copy of the same version as copy that holds its block number; -1: none.
    long donor(const std::vector<TapeSlot>& tape, int copy, int32_t number) const
    {
        if (copy < 0)
            return -1;
        const Copy& c = copies[static_cast<size_t>(copy)];
        for (size_t d = 0; d < copies.size(); ++d) {
            const Copy& other = copies[d];
            if (static_cast<int>(d) == copy || other.name_id != c.name_id || !other.blocks.count(number))
                continue;
            if (same_version(tape, c, other))
                return static_cast<long>(other.blocks.at(number));
        }
        return -1;
    }
};
}  // namespace

void MergedTape::write(ChunkWriter& chunks, TapeReport& report)
{
    report.recordings = recordings.size();
    const auto recording_name = [this](int recording) { return recordings[static_cast<size_t>(recording)]; };

    // A place no recording read whole may be repaired from the damaged readings of all of them.
    std::vector<TapeSlot> tape = slots;
    std::vector<bool> repaired(tape.size(), false);
    for (size_t i = 0; i < tape.size(); ++i) {
        TapeSlot made;
        if (repair_slot(tape[i], made)) {
            tape[i] = std::move(made);
            repaired[i] = true;
        }
    }
    const TapeCopies copies(tape, table);

    FileOrder order;
    int writing = -1;  // the copy being written
    slot_written.assign(tape.size(), false);
    const auto write_block = [&](size_t index, BlockPlace place) {
        const TapeSlot& slot = tape[index];
        slot_written[index] = true;
        const BlockHeader& header = table.header(slot.header);
        if (place == BlockPlace::kStartsFile)
            chunks.write_file_start(order.first_file);
        else
            chunks.write_block_tone();
        chunks.write_tape_block(slot.bytes.data(), slot.bytes.size());
        const bool last = is_last_block(slot.bytes);
        report.block_written(header.name, header.number, last, place == BlockPlace::kStartsFile);
        if (slot.repaired_from > 0)
            report.block_repaired(header.name, header.number, slot.repaired_from, slot.bytes_by_vote);
        order.accept(place, header.name, header.number, last);
    };
    // The copy being written lacks its next block here: another copy of the
    // same version of the file, earlier or later on the tape, may hold it, as
    // a single pass takes a block played again where it comes.
    const auto fill_copy = [&] {
        while (writing >= 0 && !order.expecting_new_file) {
            const long donor = copies.donor(tape, writing, order.last_block_number + 1);
            if (donor < 0)
                return;
            write_block(static_cast<size_t>(donor), BlockPlace::kFollows);
        }
    };

    for (size_t i = 0; i < tape.size(); ++i) {
        const TapeSlot& slot = tape[i];
        // Where the place lies, in the first recording that holds it.
        const bool read = !slot.readings.empty();
        const int recording = read ? slot.readings[0].recording : slot.damaged[0].recording;
        report.place_seen({read ? slot.readings[0].seconds : slot.damaged[0].seconds, recording_name(recording)},
                          {read ? slot.readings[0].end_seconds : slot.damaged[0].end_seconds,
                           recording_name(recording)});
        if (!slot_is_whole(slot)) {
            fill_copy();
            const int32_t place_header = damaged_place_header(slot);
            for (const DamagedReading& d : slot.damaged) {
                const int32_t header = d.header != kNoBlock ? d.header : place_header;
                if (header == kNoBlock)
                    report.damaged_block(d.seconds, recording_name(d.recording));
                else
                    report.damaged_block_of(table.header(header).name, d.seconds, recording_name(d.recording));
            }
            continue;
        }
        // A repaired block is named as such; the damaged readings it was made from are it.
        for (size_t k = 0; k < slot.damaged.size() && !repaired[i]; ++k)
            report.damaged_read_again_whole();
        const BlockHeader& header = table.header(slot.header);
        BlockPlace place = order.place(header.name, header.number, true);
        if (place != BlockPlace::kFollows) {
            fill_copy();
            place = order.place(header.name, header.number, true);
        }
        if (place == BlockPlace::kNotExpected) {
            report.block_skipped(header.name, header.number);
            continue;
        }
        write_block(i, place);
        writing = copies.of_slot[i];
        if (report.recordings > 1 && slot.readings.size() == 1)
            report.sole_reading(header.name, header.number, recording_name(slot.readings[0].recording),
                                slot.readings[0].seconds);
    }
    fill_copy();
    slot_repaired = std::move(repaired);
    chunks.write_closing_chunks();
}
