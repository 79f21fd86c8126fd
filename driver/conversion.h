#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

// One whole conversion, as the program runs it: open the current source,
// prime and calibrate the decoder, create the image with its origin chunk,
// convert the tape, close both, and put the image in place once it holds a
// block. Every caller (the program, tests, benchmarks, fuzzers) sets the run
// settings and current_source first and runs the conversion through here.

enum class ConversionStatus {
    kConverted,         // the source ran to its end, or a capture was stopped
    kSourceFailed,      // the source could not be opened: message, error_number
    kImageIsInput,      // the image's name leads to the input itself
    kImageNotAnImage,   // the image's name holds a file that is not an image
    kImageNotCreated,   // the image could not be created: reason
    kImageWriteFailed,  // writing or finishing the image failed: reason
    kImageNotReplaced,  // the image was written but could not take its name: reason
    kCaptureFailed,     // the sound card stopped delivering: message
    kInterrupted,       // a file input stopped by a signal before its end
};

struct ConversionResult {
    ConversionStatus status = ConversionStatus::kConverted;
    const char* message = nullptr;  // the source's or the capture's reason, or null
    int error_number = 0;           // the system's reason behind a failed source, or 0
    std::string reason;             // the system's reason behind an image failure
    std::string kept;               // a file holding the blocks written when the image could not take them
    size_t blocks_written = 0;
};

// Converts current_source, opened with input_name, into the image
// output_name (null: no image is written), progress lines to progress;
// started, when given, is called once the source is open and the image's
// file made, before the first sample is decoded.
ConversionResult convert_recording(const char* input_name, const char* output_name, FILE* progress,
                                   void (*started)() = nullptr);
