#include "tape/merged_tape.h"

#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tape/pass_alignment.h"
#include "tape/tape_report.h"

MergedTape merged_tape;

namespace {
bool is_last_block(const std::vector<uint8_t>& bytes)
{
    return tape_block_is_last(bytes.data(), bytes.size(), 1 + tape_block_name_length(bytes.data(), bytes.size()));
}

const std::string& recording_name(int recording)
{
    return merged_tape.recordings[static_cast<size_t>(recording)];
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

void report_damaged_place(const TapeSlot& slot)
{
    const int32_t place_header = damaged_place_header(slot);
    for (const DamagedCapture& d : slot.damaged) {
        const int32_t header = d.header != kNoBlock ? d.header : place_header;
        if (header == kNoBlock)
            report_damaged_block(d.seconds, recording_name(d.recording));
        else
            report_damaged_block_of(pass_blocks.header_of[static_cast<size_t>(header)].name, d.seconds,
                                    recording_name(d.recording));
    }
}
}  // namespace

void merged_tape_reset()
{
    merged_tape = MergedTape{};
    pass_blocks_reset();
}

void begin_recording(const char* name)
{
    merged_tape.recordings.push_back(name);
    begin_pass(static_cast<int>(merged_tape.recordings.size()) - 1);
}

void merge_recording()
{
    merged_tape.slots = merge_slots(std::move(merged_tape.slots), std::move(pass_blocks.slots));
    pass_blocks.slots.clear();
}

void write_merged_tape()
{
    tape_report_reset();
    tape_report.recordings = merged_tape.recordings.size();
    begin_tape_chunks();
    bool first_file = true;
    int32_t file_name = kNoBlock;  // the name id of the file being written
    int32_t last_number = -1;
    for (const TapeSlot& slot : merged_tape.slots) {
        if (!slot_is_whole(slot)) {
            report_damaged_place(slot);
            continue;
        }
        for (size_t i = 0; i < slot.damaged.size(); ++i)
            report_damaged_read_again();
        const BlockHeader& header = pass_blocks.header_of[static_cast<size_t>(slot.header)];
        // Unlike a single pass, which waits for the block it missed, a file
        // whose block is missing in every recording is given up at the next
        // block 0: no recording will bring the block later.
        const bool starts_file = header.number == 0;
        if (starts_file) {
            write_file_start(first_file);
            first_file = false;
        } else if (header.name_id == file_name && header.number == last_number + 1) {
            write_block_tone();
        } else {
            report_block_skipped(header.name);
            continue;
        }
        write_tape_block(slot.bytes.data(), slot.bytes.size());
        report_block_written(header.name, header.number, is_last_block(slot.bytes), starts_file);
        file_name = header.name_id;
        last_number = header.number;
        if (tape_report.recordings > 1 && slot.readings.size() == 1)
            report_sole_reading(header.name, header.number, recording_name(slot.readings[0].recording),
                                slot.readings[0].seconds);
    }
    write_closing_chunks();
}
