#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/remedy.h"
#include "map/recording_map.h"
#include "platform/failure.h"
#include "tape/tape_report.h"
#include "uef/image_target.h"

// How a conversion ended, for the driver to turn into its exit code and error lines.

enum class ConversionStatus {
    kConverted,         // the source ran to its end, or a capture was stopped
    kSourceFailed,      // an input could not be opened: unopened
    kImageIsInput,      // the image's name leads to an input: same_input
    kImageNotAnImage,   // the image's name holds a file that is not an image
    kImageNotCreated,   // the image could not be created: reason
    kImageWriteFailed,  // writing or finishing the image failed: reason
    kImageNotReplaced,  // the image was written but could not take its name: reason
    kCswRefused,        // the CSW file may not or cannot be written: csw says why; nothing was read
    kCaptureFailed,     // the sound card stopped delivering: message
    kInterrupted,       // a file input stopped by a signal before its end
};

// The CSW file of the recording, when one was asked for.
struct CswOutcome {
    bool written = false;                        // it is in place
    ImageProblem problem = ImageProblem::kNone;  // what went wrong
    const char* same_input = nullptr;            // with kIsTheInput: the input its name leads to
    std::string reason;                          // the system's reason behind a failure
    std::string kept;                            // the file holding it whole when it could not take its name
    uint64_t pulses = 0;                         // written
    double seconds = 0;                          // of recording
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
    CswOutcome csw;     // with settings.csw_name
};
