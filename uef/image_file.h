#pragma once
#include <string>
#include <vector>

#include "uef/image_target.h"
#include "uef/uef_file.h"

// The image a conversion writes, from the name the user gave to the file in
// its place: the target checked and the file it is written to created
// (image_target.h), the UEF stream on it with its origin chunk, each block
// pushed out as it is written, and the image put in place once it holds a
// block, or given up.

class ImageFile {
public:
    ImageFile() = default;
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    // An image left open is given up.
    ~ImageFile();

    // Checks name against the inputs and what is there, and creates the file
    // it is written to; false, with the problem, when it may not or cannot be.
    bool prepare(const char* name, const std::vector<const char*>& inputs);
    // Opens the UEF stream on the prepared file, with origin as its origin
    // chunk; false, with the problem, when it cannot be created.
    bool open(const char* origin);
    // The stream the chunks go to.
    UefFile& uef() { return file_; }
    // Pushes the blocks written so far out to the file (and the disk, with
    // sync_each_block), so that a run killed outright leaves them readable.
    void block_written();
    // Gives the image up, closing it unfinished if it was opened: whatever was at its name stays.
    void discard();
    // Closes the image and puts it in place when it holds blocks; false, with the problem, when either fails.
    // On standard output an image without blocks is left unwritten.
    bool finish(bool holds_blocks);
    // True once a write failed: on standard output, nothing more can reach its reader.
    bool write_failed() const { return file_.write_failed(); }
    // True when the image goes to standard output.
    bool to_standard_output() const { return target_.standard_output; }

    // What went wrong, and the failure that says why.
    ImageProblem problem() const { return problem_; }
    const Failure& failure() const { return failure_; }
    const char* same_input() const { return target_.same_input; }
    // The file that holds the blocks written when the image could not take them; empty: none.
    const std::string& kept() const { return kept_; }
    // The file the image is written to until the run ends, when its name is
    // not the image's with .partial (that was too long): the run says it at
    // its start, so that a killed run's blocks can be found. Empty: none such.
    std::string shortened_partial() const { return target_.announce_partial ? target_.partial : std::string(); }
    // The file the image is written to until the run ends; empty when it is written in place.
    const std::string& partial() const { return target_.partial; }
    // Files left under the names tried for partial by runs of this image that
    // did not finish (killed outright, or still running): the run names them
    // at its start, since they hold those runs' blocks.
    const std::vector<std::string>& leftover_partials() const { return target_.leftovers; }

    // Each block goes to the disk as well: a capture cannot be played again.
    bool sync_each_block = false;

private:
    void drop_unwritten();

    ImageTarget target_;
    UefFile file_;
    ImageProblem problem_ = ImageProblem::kNone;
    Failure failure_;
    std::string kept_;
};
