#include "uef/image_file.h"

#include <cstring>

#include "platform/system.h"
#include "uef/uef_image.h"

ImageFile::~ImageFile()
{
    if (file_.file)
        discard();
}

bool ImageFile::prepare(const char* name, const std::vector<const char*>& inputs)
{
    target_ = open_image_target(name, inputs, is_uef_image);
    switch (target_.problem) {
    case TargetProblem::kNone:
        return true;
    case TargetProblem::kIsTheInput:
        problem_ = ImageProblem::kIsTheInput;
        return false;
    case TargetProblem::kNotAnImage:
        problem_ = ImageProblem::kNotAnImage;
        return false;
    default:
        problem_ = ImageProblem::kCannotCreate;
        failure_ = target_.failure;
        return false;
    }
}

bool ImageFile::open(const char* origin)
{
    const bool on_descriptor = target_.fd >= 0;
    const bool opened = on_descriptor ? file_.open_descriptor(target_.fd, kImageMinorVersion, kImageMajorVersion)
                                      : file_.open(target_.path.c_str(), "w", kImageMinorVersion, kImageMajorVersion);
    if (!opened) {
        const Failure failure = file_.failure();
        if (on_descriptor && file_.file) {
            file_.close();  // the stream took the descriptor with it
            target_.fd = -1;
        }
        discard_image_target(target_);
        problem_ = ImageProblem::kCannotCreate;
        // zlib's own failures have no system reason, and the message names none.
        failure_ = {target_.name, {}, failure.error_number};
        return false;
    }
    file_.write_chunk(kChunkOrigin, static_cast<uint32_t>(std::strlen(origin) + 1), origin);
    return true;
}

void ImageFile::block_written()
{
    file_.flush();
    if (sync_each_block && target_.fd >= 0 && !target_.standard_output)
        sync_file(target_.fd);
}

void ImageFile::drop_unwritten()
{
    // Nothing reached standard output before a block (zlib holds it all
    // until the first flush): with the descriptor sent to the null device,
    // what closing the stream writes goes nowhere either.
    if (!target_.standard_output || target_.fd < 0)
        return;
    if (file_.file) {
        send_to_null_device(target_.fd);
        return;  // the stream closes the descriptor
    }
    close_file(target_.fd);
    target_.fd = -1;
}

void ImageFile::discard()
{
    drop_unwritten();
    if (file_.file) {
        file_.close();  // the stream owns the target's descriptor
        target_.fd = -1;
    }
    discard_image_target(target_);
}

bool ImageFile::finish(bool holds_blocks)
{
    const bool unwritten = !holds_blocks && target_.standard_output;
    if (unwritten)
        drop_unwritten();
    const bool closed = file_.close() || unwritten;
    target_.fd = -1;
    if (!closed) {
        problem_ = ImageProblem::kWriteFailed;
        // The first write that failed says why, not whatever the close left in errno.
        failure_ = {target_.name, {}, file_.failure().error_number};
        // What was written may be all there is of a capture: keep it.
        if (holds_blocks)
            kept_ = target_.partial;
        else
            discard_image_target(target_);
        return false;
    }
    if (!holds_blocks) {
        discard_image_target(target_);
        return true;
    }
    const std::string partial = target_.partial;
    if (!publish_image_target(target_)) {
        problem_ = ImageProblem::kNotReplaced;
        failure_ = target_.failure;
        kept_ = partial;
        return false;
    }
    return true;
}
