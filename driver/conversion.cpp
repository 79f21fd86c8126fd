#include "driver/conversion.h"

#include <cerrno>
#include <cstring>

#include "decoder/frames.h"
#include "driver/command_line.h"
#include "driver/image_target.h"
#include "driver/startup_objects.h"
#include "sources/platform.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"
#include "tape/tape_report.h"

namespace {
struct Run {
    ImageTarget target;
    bool sync_each_block = false;
};
Run run;

// Each block is pushed out to the file as it is written, so that a run
// killed outright leaves every block so far readable; a capture, which
// cannot be played again, puts it on the disk as well.
void after_block()
{
    uef_image.flush();
    if (run.sync_each_block && run.target.fd >= 0)
        sync_file(run.target.fd);
}

ConversionResult problem_of(const ImageTarget& target)
{
    ConversionResult result;
    switch (target.problem) {
    case TargetProblem::kIsTheInput:
        result.status = ConversionStatus::kImageIsInput;
        break;
    case TargetProblem::kNotAnImage:
        result.status = ConversionStatus::kImageNotAnImage;
        break;
    default:
        result.status = ConversionStatus::kImageNotCreated;
        result.reason = target.reason;
        break;
    }
    return result;
}

bool open_image()
{
    if (run.target.partial.empty())
        return !uef_image.open(run.target.path.c_str(), "w", 5, 0);
    const bool failed = uef_image.open_descriptor(run.target.fd, 5, 0);
    if (failed && uef_image.file) {
        uef_image.close();  // the stream took the descriptor with it
        run.target.fd = -1;
    }
    return !failed;
}

// Closes the image and puts it in place when it holds a block; the result's image part.
void finish_image(ConversionResult& result)
{
    const bool write_failed = uef_image.close();
    const int write_errno = errno;
    run.target.fd = -1;
    if (write_failed) {
        result.status = ConversionStatus::kImageWriteFailed;
        result.reason = write_errno ? std::strerror(write_errno) : "";
        // What was written may be all there is of a capture: keep it.
        if (result.blocks_written > 0)
            result.kept = run.target.partial;
        else
            discard_image_target(run.target);
        return;
    }
    if (result.blocks_written == 0) {
        discard_image_target(run.target);
        return;
    }
    const std::string partial = run.target.partial;
    if (!publish_image_target(run.target)) {
        result.status = ConversionStatus::kImageNotReplaced;
        result.reason = run.target.reason;
        result.kept = partial;
    }
}
}  // namespace

ConversionResult convert_recording(const char* input_name, const char* output_name, FILE* progress, void (*started)())
{
    run = Run{};
    errno = 0;
    if (output_name)
        run.target = open_image_target(output_name, input_name);

    if (!current_source->open(input_name)) {
        discard_image_target(run.target);
        ConversionResult result;
        result.status = ConversionStatus::kSourceFailed;
        result.message = error_message;
        result.error_number = error_number;
        return result;
    }
    if (output_name && run.target.problem != TargetProblem::kNone) {
        current_source->close();
        return problem_of(run.target);
    }
    if (started)
        started();

    prime_decoder();
    calibrate();

    if (output_name) {
        if (!open_image()) {
            const int open_errno = errno;
            current_source->close();
            discard_image_target(run.target);
            ConversionResult result;
            result.status = ConversionStatus::kImageNotCreated;
            result.reason = std::strerror(open_errno);
            return result;
        }
        uef_image.write_chunk(kChunkOrigin, sizeof kVersionText, kVersionText);
    }

    run.sync_each_block = current_source == &soundcard_source;
    converter.out = progress;
    converter.image = output_name ? &uef_image : nullptr;
    converter.after_block = output_name ? after_block : nullptr;
    convert_tape();
    converter.image = nullptr;
    converter.after_block = nullptr;
    current_source->close();

    ConversionResult result;
    result.blocks_written = tape_report.blocks_written;
    if (current_source == &soundcard_source && soundcard_source.capture_error) {
        result.status = ConversionStatus::kCaptureFailed;
        result.message = soundcard_source.capture_error;
    } else if (stop_requested() && current_source != &soundcard_source) {
        result.status = ConversionStatus::kInterrupted;
    }
    if (output_name)
        finish_image(result);
    return result;
}
