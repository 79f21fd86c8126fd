#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "driver/remedy.h"
#include "map/recording_map.h"
#include "platform/failure.h"
#include "tape/tape_report.h"

// How a conversion ended, for the driver to turn into its exit code and error lines.

enum class ConversionStatus {
    kConverted,         // the source ran to its end, or a capture was stopped
    kSourceFailed,      // an input could not be opened: unopened
    kImageIsInput,      // the image's name leads to an input: same_input
    kImageNotAnImage,   // the image's name holds a file that is not an image
    kImageNotCreated,   // the image could not be created: reason
    kImageWriteFailed,  // writing or finishing the image failed: reason
    kImageNotReplaced,  // the image was written but could not take its name: reason
    kCaptureFailed,     // the sound card stopped delivering: message
    kInterrupted,       // a file input stopped by a signal before its end
};

struct ConversionResult {
    ConversionStatus status = ConversionStatus::kConverted;
    std::string message;               // the capture's reason
    std::vector<Failure> unopened;     // every input that could not be opened; what: its name (empty: the sound card)
    const char* same_input = nullptr;  // the input the image's name leads to
    std::string reason;                // the system's reason behind an image failure
    std::string kept;                  // a file holding the blocks written when the image could not take them
    size_t blocks_written = 0;
    TapeReport report;  // what came through
    RemedyFacts facts;  // what the last recording read was, for a remedy when nothing came through
    RunMap map;         // with settings.map_name: where every block lies, for the map
};
