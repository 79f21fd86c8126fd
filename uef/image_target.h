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

enum class TargetProblem {
    kNone,
    kIsTheInput,    // the image's name leads to the input itself
    kNotAnImage,    // an existing file that is neither empty nor an image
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

// Checks name against the inputs (none for live capture) and against what is
// there already, and creates the file the image is written to.
ImageTarget open_image_target(const char* name, const std::vector<const char*>& inputs);
// Gives up the target: the partial file is closed and goes, whatever was at the image's name stays.
void discard_image_target(ImageTarget& target);
// Puts the written image in place of whatever had its name; false, with the failure, when that fails.
bool publish_image_target(ImageTarget& target);
