#pragma once
#include <vector>

#include "driver/conversion_result.h"
#include "driver/image_target.h"

// The image a conversion writes, from its target (image_target.h) to its
// place: the UEF stream on the target with its origin chunk, each block
// pushed out as it is written, and the image put in place once it holds a
// block, or given up.

struct ImageOutput {
    ImageTarget target;
    bool sync_each_block;  // each block goes to the disk as well: a capture cannot be played again
};
extern ImageOutput image_output;

// No target.
void image_output_reset();
// Checks the image's name against the inputs and what is there, and creates
// the file it is written to; false when it may not or cannot be.
bool prepare_image_output(const char* name, const std::vector<const char*>& inputs);
// The result for a target that prepare_image_output refused.
ConversionResult image_target_refusal();
// Opens the image on the target with its origin chunk; false, with the result, when it cannot be created.
bool open_image_output(ConversionResult& result);
// Pushes the blocks written so far out to the file (and the disk, for a capture).
void image_block_written();
// Gives up the image, closing it unfinished if it was opened: whatever was at its name stays.
void discard_image_output();
// Closes the image and puts it in place when it holds a block; the result's image part.
void finish_image_output(ConversionResult& result);
