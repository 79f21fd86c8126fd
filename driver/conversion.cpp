#include "driver/conversion.h"

#include <cerrno>

#include "decoder/frames.h"
#include "driver/image_output.h"
#include "driver/startup_objects.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"
#include "tape/tape_report.h"

ConversionResult convert_recording(const char* input_name, const char* output_name, FILE* progress, void (*started)())
{
    image_output_reset();
    errno = 0;
    std::vector<const char*> inputs;
    if (input_name)
        inputs.push_back(input_name);
    // An input that cannot be opened is reported before an image that may not be written.
    const bool image_allowed = !output_name || prepare_image_output(output_name, inputs);

    if (!current_source->open(input_name)) {
        discard_image_output();
        ConversionResult result;
        result.status = ConversionStatus::kSourceFailed;
        result.unopened.push_back({input_name, error_message, error_number});
        return result;
    }
    if (!image_allowed) {
        current_source->close();
        return image_target_refusal();
    }
    if (started)
        started();

    prime_decoder();
    calibrate();

    if (output_name) {
        ConversionResult refused;
        if (!open_image_output(refused)) {
            current_source->close();
            return refused;
        }
    }

    image_output.sync_each_block = current_source == &soundcard_source;
    converter.out = progress;
    chunk_writer.image = output_name ? &uef_image : nullptr;
    converter.after_block = output_name ? image_block_written : nullptr;
    convert_tape();
    chunk_writer.image = nullptr;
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
        finish_image_output(result);
    return result;
}
