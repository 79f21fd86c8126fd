#include "driver/conversion.h"

#include "decoder/frames.h"
#include "driver/command_line.h"
#include "driver/startup_objects.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"

ConversionResult convert_recording(const char* input_name, const char* output_name, FILE* progress)
{
    if (!current_source->open(input_name))
        return {ConversionStatus::kSourceFailed, error_message};

    prime_decoder();
    calibrate();

    if (output_name) {
        if (uef_image.open(output_name, "w", 5, 0)) {
            current_source->close();
            return {ConversionStatus::kImageNotCreated, nullptr};
        }
        uef_image.write_chunk(kChunkOrigin, sizeof kVersionText, kVersionText);
    }

    converter.out = progress;
    converter.image = output_name ? &uef_image : nullptr;
    convert_tape();
    converter.image = nullptr;

    current_source->close();
    if (output_name && uef_image.close())
        return {ConversionStatus::kImageWriteFailed, nullptr};
    if (current_source == &soundcard_source && soundcard_source.capture_error)
        return {ConversionStatus::kCaptureFailed, soundcard_source.capture_error};
    if (stop_requested() && current_source != &soundcard_source)
        return {ConversionStatus::kInterrupted, nullptr};
    return {ConversionStatus::kConverted, nullptr};
}
