#include "tape/merged_tape.h"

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

void MergedTape::write(ChunkWriter& chunks, TapeReport& report) const
{
    report.recordings = recordings.size();
    const auto recording_name = [this](int recording) { return recordings[static_cast<size_t>(recording)]; };
    FileOrder order;
    for (const TapeSlot& slot : slots) {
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
        for (size_t i = 0; i < slot.damaged.size(); ++i)
            report.damaged_read_again_whole();
        const BlockHeader& header = table.header(slot.header);
        const BlockPlace place = order.place(header.name, header.number, true);
        if (place == BlockPlace::kStartsFile)
            chunks.write_file_start(order.first_file);
        else if (place == BlockPlace::kFollows)
            chunks.write_block_tone();
        else {
            report.block_skipped(header.name);
            continue;
        }
        chunks.write_tape_block(slot.bytes.data(), slot.bytes.size());
        const bool last = is_last_block(slot.bytes);
        report.block_written(header.name, header.number, last, place == BlockPlace::kStartsFile);
        order.accept(place, header.name, header.number, last);
        if (report.recordings > 1 && slot.readings.size() == 1)
            report.sole_reading(header.name, header.number, recording_name(slot.readings[0].recording),
                                slot.readings[0].seconds);
    }
    chunks.write_closing_chunks();
}
