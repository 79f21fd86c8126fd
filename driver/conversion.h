#pragma once
#include <cstdio>

#include "driver/conversion_result.h"

// One whole conversion, as the program runs it: open the current source,
// prime and calibrate the decoder, create the image with its origin chunk,
// convert the tape, close both, and put the image in place once it holds a
// block. Every caller (the program, tests, benchmarks, fuzzers) sets the run
// settings and current_source first and runs the conversion through here.

// Converts current_source, opened with input_name, into the image
// output_name (null: no image is written), progress lines to progress;
// started, when given, is called once the source is open and the image's
// file made, before the first sample is decoded.
ConversionResult convert_recording(const char* input_name, const char* output_name, FILE* progress,
                                   void (*started)() = nullptr);
