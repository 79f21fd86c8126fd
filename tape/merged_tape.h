#pragma once
#include <string>
#include <vector>

#include "tape/pass_blocks.h"

// Several recordings of one tape merged into the tape one clean pass would
// give: each recording is read into its places (pass_blocks.h), lined up with
// the merge so far (pass_alignment.h) and taken into it; then the merge is
// written with the chunks a single pass writes (chunk_writer.h).

struct MergedTape {
    std::vector<std::string> recordings;  // their names, in the order read
    std::vector<TapeSlot> slots;          // the tape so far, in order
};
extern MergedTape merged_tape;

// No recording read.
void merged_tape_reset();
// Starts reading the recording called name: its blocks go to pass_blocks.
void begin_recording(const char* name);
// Takes the blocks of the recording read last into the merge.
void merge_recording();
// Writes the merged tape as a clean pass would have been written: every
// file in tape order, each from block 0 on while its blocks follow one
// another; a block missing leaves the rest of its file out. Tells the tape
// report of every place.
void write_merged_tape();
