#pragma once
#include <string>
#include <vector>

#include "tape/pass_blocks.h"

struct ChunkWriter;
struct TapeReport;

// Several recordings of one tape merged into the tape one clean pass would
// give: each recording is read into its places (pass_blocks.h), lined up with
// the merge so far (pass_alignment.h) and taken into it; then the merge is
// written with the chunks a single pass writes (chunk_writer.h).

struct MergedTape {
    std::vector<std::string> recordings;  // their names, in the order read
    std::vector<TapeSlot> slots;          // the tape so far, in order
    BlockTable table;                     // the blocks every recording read
    // After write, per slot: its block went into the image, and it was repaired from damaged readings.
    std::vector<bool> slot_written;
    std::vector<bool> slot_repaired;

    // Starts reading the recording called name: its blocks go to the pass returned.
    PassBlocks begin_recording(const std::string& name);
    // Takes the blocks of a recording into the merge.
    void merge_recording(PassBlocks pass);
    // True when pass read a block (whole, or its header) that the merge holds, or either holds none.
    bool shares_a_block(const PassBlocks& pass) const;
    // Writes the merged tape as a clean pass would have been written: every
    // file in tape order, each from block 0 on while its blocks follow one
    // another; a block missing leaves the rest of its file out, unless the
    // damaged readings of it repair it. Tells report of every place.
    void write(ChunkWriter& chunks, TapeReport& report);

private:
    // The slot made whole from the damaged readings of every recording, when that can be done.
    bool repair_slot(const TapeSlot& slot, TapeSlot& repaired);
};
