#pragma once
#include <string>

#include "map/recording_map.h"

struct MergedTape;
struct TapePlace;
struct TapeReport;

// The blocks of a map, from what a run saw: each place of a recording as
// the conversion loop took it, or the slots of several recordings merged;
// the missing blocks and the outcome from the closing report, so that the
// map and the report give the same places.

// The block a place of one recording stands for; written: the loop wrote it to the image.
MapBlock map_block_of_place(const TapePlace& place, bool written);
// The blocks of every recording of a merged tape, after its write, each into its recording's map.
void add_merged_blocks(RunMap& map, const MergedTape& merged);
// The missing blocks the report gives a stretch for, each into the map of the recording it lies in.
void add_missing_blocks(RunMap& map, const TapeReport& report);
// The stretches of tape signal that gave no block, each into the map of the recording it lies in, drawn as missing.
void add_unread_signal(RunMap& map, const TapeReport& report);
// The outcome the map's title gives: "3 files, every one whole", the
// incomplete files, or that no image was written.
std::string map_outcome(const TapeReport& report, bool image_written);
