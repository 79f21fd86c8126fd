#pragma once
#include <cstdio>

// One whole conversion, as the program runs it: open the current source,
// prime and calibrate the decoder, create the image with its origin chunk,
// convert the tape, close both. Every caller (the program, tests,
// benchmarks, fuzzers) sets the run settings and current_source first and
// runs the conversion through here.

enum class ConversionStatus {
    kConverted,         // the source ran to its end, or a capture was stopped
    kSourceFailed,      // the source could not be opened; message may say why
    kImageNotCreated,   // the image could not be created
    kImageWriteFailed,  // writing or finishing the image failed
    kCaptureFailed,     // the sound card stopped delivering; message says why
    kInterrupted,       // a file input stopped by a signal before its end
};

struct ConversionResult {
    ConversionStatus status;
    const char* message;  // the reason, for a failed source or capture; else null
};

// Converts current_source, opened with input_name, into the image
// output_name (null: no image is written), progress lines to progress.
ConversionResult convert_recording(const char* input_name, const char* output_name, FILE* progress);
