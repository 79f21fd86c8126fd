#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "csw/csw_writer.h"
#include "csw/half_cycles.h"
#include "uef/image_target.h"

// The CSW file a run writes of its recording, from the name the user gave:
// the target checked and created as the image's is (image_target.h, a file
// of another kind never replaced), every sample read cut into half cycles
// and written as pulses as it comes, and the file put in place once the
// recording has ended, whatever blocks it held: the whole recording is kept,
// what no block came from too.
class CswFile {
public:
    CswFile() = default;
    CswFile(const CswFile&) = delete;
    CswFile& operator=(const CswFile&) = delete;
    // A file prepared or opened and not finished is given up.
    ~CswFile();

    // Checks name against the inputs and what is there, and creates the file
    // it is written to; false, with the problem, when it may not or cannot be.
    bool prepare(const char* name, const std::vector<const char*>& inputs);
    // Starts the file on the prepared target, for samples taken at rate;
    // false, with the problem, when it cannot.
    bool open(int32_t rate);
    // Takes the next count samples of the recording.
    void take(const int8_t* samples, size_t count);
    // Gives the file up: whatever was at its name stays.
    void discard();
    // The recording ended: closes the file and puts it in place when it
    // holds a sample (a recording of none leaves an earlier file as it was);
    // false, with the problem, when writing or either step fails.
    bool finish();

    // True once finish put a file in place.
    bool written() const { return written_; }
    // Pulses and samples written.
    uint64_t pulses() const { return writer_ ? writer_->pulses() : 0; }
    uint64_t samples() const { return finder_ ? finder_->samples() : 0; }
    int32_t rate() const { return rate_; }

    ImageProblem problem() const { return problem_; }
    const Failure& failure() const { return failure_; }
    const char* same_input() const { return target_.same_input; }
    const std::string& name() const { return target_.name; }
    // The file that holds the whole CSW file when it could not take its name; empty: none.
    const std::string& kept() const { return kept_; }
    // As ImageFile's: the file written to until the run ends, when its name is not the CSW file's with .partial.
    std::string shortened_partial() const { return target_.announce_partial ? target_.partial : std::string(); }

private:
    void write_found();
    bool fail(ImageProblem problem, Failure failure);

    ImageTarget target_;
    FILE* file_ = nullptr;
    int32_t rate_ = 0;
    std::unique_ptr<CswWriter> writer_;
    std::optional<HalfCycleFinder> finder_;
    std::vector<HalfCycle> found_;
    bool written_ = false;
    ImageProblem problem_ = ImageProblem::kNone;
    Failure failure_;
    std::string kept_;
};
