#pragma once
#include <cstdio>
#include <vector>

#include "driver/conversion_result.h"

// Several recordings of one tape converted into one image. Every input is
// checked first, so that none that cannot be opened is found after minutes
// of decoding; then each is read in turn with its own source, rate and
// calibration, printing its progress lines as a conversion of it alone
// would, and merged (merged_tape.h); the image is written from the merge
// once all are read, or once a stop was asked for.

// Converts the recordings inputs, in this order, into the image output_name
// (null: no image is written); progress lines to progress, and before each
// recording after the first a line naming it to notes.
ConversionResult convert_recordings(const std::vector<const char*>& inputs, const char* output_name, FILE* progress,
                                    FILE* notes);
