#pragma once
#include <string>
#include <vector>

#include "platform/failure.h"

// Where the image goes, so that no run loses a recording or an earlier
// image: the image is written to a new file beside it (its name followed by
// ".partial", or ".partial2" and on when that is taken) and given the
// image's name only once it holds a block. A run killed outright leaves that
// file, readable up to its last block, and no later run overwrites it: the
// next run names it (leftovers). An existing image is replaced only when the
// user may write it (write_refusal), as writing it in place would need.
// When the name with ".partial" added is too long for the folder while the
// image's own is not, the file is the start of the image's name followed by
// ".partial", no longer than the image's name, and named at the start of the
// run (announce_partial). Devices and FIFOs are written in place, and so is
// standard output ("-" or /dev/stdout): whatever it leads to is the caller's.
// Every file the program writes of a run (the image, a CSW file) goes so.

enum class TargetProblem {
    kNone,
    kIsTheInput,    // the image's name leads to the input itself
    kNotAnImage,    // an existing file that is neither empty nor of the output's kind
    kCannotCreate,  // the file the image is written to cannot be created
};

struct ImageTarget {
    std::string name;               // the image as the user named it
    std::string path;               // where it lands, links resolved
    std::string partial;            // where it is written until then; empty when written in place
    bool announce_partial = false;  // partial is a shortened name: say it on standard error at the start of the run
    bool standard_output = false;   // written to standard output, through fd
    int fd = -1;                    // partial, open for writing until the image takes it over; or -1
    TargetProblem problem = TargetProblem::kNone;
    Failure failure;                   // why it cannot be created or put in place
    const char* same_input = nullptr;  // with kIsTheInput: the input the name leads to
    // Files under the names partial is chosen among, those before it and those
    // just past it: left by runs of this image that did not finish (or still run).
    std::vector<std::string> leftovers;
};

// What went wrong with an output of the run, from its target to its last write.
enum class ImageProblem {
    kNone,
    kIsTheInput,    // the name leads to an input: same_input
    kNotAnImage,    // the name holds a file that is not of the output's kind
    kCannotCreate,  // the file could not be created: failure
    kWriteFailed,   // writing or finishing the output failed: failure
    kNotReplaced,   // the output was written but could not take its name: failure
};

// True when the file at path is of an output's kind (a UEF image, a CSW file), which a run may replace.
using OutputKindTest = bool (*)(const std::string& path);

// Checks name against the inputs (none for live capture) and against what is
// there already (which may be replaced only when it is empty or of_its_kind
// says it is of the output's kind), and creates the file the output is written to.
ImageTarget open_image_target(const char* name, const std::vector<const char*>& inputs, OutputKindTest of_its_kind);
// Gives up the target: the partial file is closed and goes, whatever was at the image's name stays.
void discard_image_target(ImageTarget& target);
// Puts the written image in place of whatever had its name; false, with the failure, when that fails.
bool publish_image_target(ImageTarget& target);
