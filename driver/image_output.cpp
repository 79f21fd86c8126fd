/*
 * Carries the image a conversion writes through its life on the one shared image_output.
 * prepare_image_output stores the target and says whether it may be used; image_target_refusal
 * turns a refused target into a result. open_image_output puts the uef_image stream on the target
 * and writes the origin chunk first, image_block_written pushes out each block, and
 * finish_image_output or discard_image_output ends it. Once the stream is open on the target's
 * descriptor, the stream owns it, so every path that closes the stream also sets target.fd to -1.
 */
#include "driver/image_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver/command_line.h"
#include "driver/startup_objects.h"
#include "sources/platform.h"
#include "tape/chunk_writer.h"

ImageOutput image_output;

void image_output_reset()
{
    // Value-initialised, so sync_each_block is false until the run sets it.
    image_output = ImageOutput{};
}

bool prepare_image_output(const char* name, const std::vector<const char*>& inputs)
{
    // Stored before the check, because image_target_refusal and open_image_output read the target
    // from image_output rather than being passed it.
    image_output.target = open_image_target(name, inputs);
    const ImageTarget& target = image_output.target;
    // Before anything is read: a run killed outright leaves its blocks there.
    if (target.announce_partial)
        std::fprintf(stderr, "Writing the image to %s until the run ends: its name with .partial is too long.\n",
                     target.partial.c_str());
    return target.problem == TargetProblem::kNone;
}

ConversionResult image_target_refusal()
{
    const ImageTarget& target = image_output.target;
    ConversionResult result;
    switch (target.problem) {
    case TargetProblem::kIsTheInput:
        result.status = ConversionStatus::kImageIsInput;
        result.same_input = target.same_input;
        break;
    case TargetProblem::kNotAnImage:
        result.status = ConversionStatus::kImageNotAnImage;
        break;
    // Every problem other than the two above ends here, carrying the system's reason.
    default:
        result.status = ConversionStatus::kImageNotCreated;
        result.reason = target.reason;
        break;
    }
    return result;
}

bool open_image_output(ConversionResult& result)
{
    ImageTarget& target = image_output.target;
    bool failed = false;
    // With no partial name the stream opens the final path by name; otherwise it takes over the
    // descriptor of the file that prepare_image_output created.
    if (target.partial.empty()) {
        failed = uef_image.open(target.path.c_str(), "w", kImageMinorVersion, kImageMajorVersion);
    } else {
        failed = uef_image.open_descriptor(target.fd, kImageMinorVersion, kImageMajorVersion);
        if (failed && uef_image.file) {
            uef_image.close();  // the stream took the descriptor with it
            target.fd = -1;
        }
    }
    if (failed) {
        // Taken before discard_image_target, which can itself change errno.
        const int open_errno = errno;
        discard_image_target(target);
        result.status = ConversionStatus::kImageNotCreated;
        result.reason = std::strerror(open_errno);
        return false;
    }
    uef_image.write_chunk(kChunkOrigin, sizeof kVersionText, kVersionText);
    return true;
}

// Each block is pushed out to the file as it is written, so that a run
// killed outright leaves every block so far readable.
void image_block_written()
{
    uef_image.flush();
    if (image_output.sync_each_block && image_output.target.fd >= 0)
        sync_file(image_output.target.fd);
}

void discard_image_output()
{
    if (uef_image.file) {
        uef_image.close();  // the stream owns the target's descriptor
        image_output.target.fd = -1;
    }
    discard_image_target(image_output.target);
}

void finish_image_output(ConversionResult& result)
{
    ImageTarget& target = image_output.target;
    // errno is read right after close, before anything else can change it.
    const bool write_failed = uef_image.close();
    const int write_errno = errno;
    target.fd = -1;
    if (write_failed) {
        result.status = ConversionStatus::kImageWriteFailed;
        // A failed close that set no errno leaves the reason empty.
        result.reason = write_errno ? std::strerror(write_errno) : "";
        // What was written may be all there is of a capture: keep it.
        if (result.blocks_written > 0)
            result.kept = target.partial;
        else
            discard_image_target(target);
        return;
    }
    // An image with no block is never put in place; whatever was at its name stays.
    if (result.blocks_written == 0) {
        discard_image_target(target);
        return;
    }
    // Copied before publishing, so result.kept still names the file holding the blocks whatever
    // publish_image_target leaves in the target.
    const std::string partial = target.partial;
    if (!publish_image_target(target)) {
        result.status = ConversionStatus::kImageNotReplaced;
        result.reason = target.reason;
        result.kept = partial;
    }
}
