/*
 * Writes a recording as a CSW file while it is read. prepare checks and creates the target through
 * open_image_target, and open wraps it in a stream with a CswWriter and a HalfCycleFinder at the
 * recording's rate. Each take passes samples through the finder and writes every half cycle found
 * as a pulse. finish flushes the finder, ends the writer, closes the stream and publishes the
 * file. Calls must run as prepare, then a successful open, then any takes, then finish or discard;
 * each failure records its problem and returns false.
 */
#include "csw/csw_file.h"

#include <cerrno>
#include <utility>

#include "csw/csw_format.h"
#include "platform/system.h"

CswFile::~CswFile()
{
    // Prepared or opened, and never finished.
    if (file_ || target_.fd >= 0)
        discard();
}

bool CswFile::fail(ImageProblem problem, Failure failure)
{
    problem_ = problem;
    failure_ = std::move(failure);
    return false;
}

bool CswFile::prepare(const char* name, const std::vector<const char*>& inputs)
{
    target_ = open_image_target(name, inputs, is_csw_file);
    switch (target_.problem) {
    case TargetProblem::kNone:
        return true;
    case TargetProblem::kIsTheInput:
        return fail(ImageProblem::kIsTheInput, {});
    case TargetProblem::kNotAnImage:
        return fail(ImageProblem::kNotAnImage, {});
    default:
        return fail(ImageProblem::kCannotCreate, target_.failure);
    }
}

bool CswFile::open(int32_t rate)
{
    // errno is cleared so that the error kept on failure comes from this attempt alone.
    errno = 0;
    file_ = target_.fd >= 0 ? stream_on_file(target_.fd) : std::fopen(target_.path.c_str(), "wb");
    if (!file_) {
        const int error_number = errno;
        discard_image_target(target_);
        return fail(ImageProblem::kCannotCreate, {target_.name, {}, error_number});
    }
    // From here the destructor sees the open stream through file_ rather than through the
    // descriptor.
    target_.fd = -1;  // the stream closes it
    rate_ = rate;
    writer_ = std::make_unique<CswWriter>(file_, static_cast<uint32_t>(rate));
    finder_.emplace(rate);
    return true;
}

void CswFile::write_found()
{
    // found_ is cleared after each pass, so every half cycle is written once.
    for (const HalfCycle& half : found_)
        writer_->pulse(half.length, half.high);
    found_.clear();
}

void CswFile::take(const int8_t* samples, size_t count)
{
    finder_->take(samples, count, found_);
    write_found();
}

void CswFile::discard()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    discard_image_target(target_);
}

bool CswFile::finish()
{
    // The finder may still hold a half cycle that no later sample ended; it is flushed here,
    // before the writer ends its stream.
    finder_->finish(found_);
    write_found();
    const bool finished = writer_->finish();
    Failure failure = writer_->failure();
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    // A failed close counts even when the writer succeeded, but the writer's own failure takes
    // precedence.
    if (!closed && !failure)
        failure = system_failure("");
    file_ = nullptr;
    if (!finished || !closed) {
        // A CSW file cut short is of no use: its compressed stream never ends.
        discard_image_target(target_);
        return fail(ImageProblem::kWriteFailed, {target_.name, failure.message, failure.error_number});
    }
    // With no sample taken, the target is dropped and true is returned with written_ left false,
    // so an earlier file at the name stays.
    if (samples() == 0) {
        discard_image_target(target_);
        return true;
    }
    const std::string partial = target_.partial;
    if (!publish_image_target(target_)) {
        // The whole file stays under its partial name, and kept_ records that name.
        kept_ = partial;
        return fail(ImageProblem::kNotReplaced, target_.failure);
    }
    written_ = true;
    return true;
}
