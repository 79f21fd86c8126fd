#include "driver/merged_conversion.h"

#include <cerrno>
#include <filesystem>

#include "decoder/frames.h"
#include "driver/image_output.h"
#include "driver/input_kind.h"
#include "driver/startup_objects.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"
#include "tape/merged_tape.h"
#include "tape/tape_report.h"

namespace {
// Opens name with source; false, with the reason, when it cannot be opened.
bool open_input(SoundSource* source, const char* name, UnopenedInput& problem)
{
    error_message = nullptr;
    error_number = 0;
    if (source->open(name))
        return true;
    problem = {name, error_message, error_number};
    return false;
}

// Opens the input's source and closes it again; false, with the reason, when it cannot be opened.
// A FIFO or a device is only looked for: opening it would wait for a writer, and lose what it gave.
bool can_open(const char* name, UnopenedInput& problem)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(name, ec);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
        return true;
    SoundSource* source = source_for_input(name);
    if (!open_input(source, name, problem))
        return false;
    source->close();
    return true;
}

// Reads one recording into the merge; false, with the reason, when it cannot be opened.
bool read_recording(const char* name, FILE* progress, UnopenedInput& problem)
{
    current_source = source_for_input(name);
    if (!open_input(current_source, name, problem))
        return false;
    decoder_restart();
    prime_decoder();
    calibrate();
    begin_recording(name);
    converter.out = progress;
    converter.block_seen = record_captured_block;
    convert_tape();
    converter.block_seen = nullptr;
    current_source->close();
    merge_recording();
    return true;
}
}  // namespace

ConversionResult convert_recordings(const std::vector<const char*>& inputs, const char* output_name, FILE* progress,
                                    FILE* notes)
{
    image_output_reset();
    merged_tape_reset();
    errno = 0;
    ConversionResult result;
    for (const char* name : inputs) {
        UnopenedInput problem{};
        if (!can_open(name, problem))
            result.unopened.push_back(problem);
    }
    if (!result.unopened.empty()) {
        result.status = ConversionStatus::kSourceFailed;
        return result;
    }
    if (output_name) {
        if (!prepare_image_output(output_name, inputs))
            return image_target_refusal();
        if (!open_image_output(result))
            return result;
    }

    for (size_t i = 0; i < inputs.size() && !stop_requested(); ++i) {
        if (i > 0) {
            std::fflush(progress);  // the line comes between the recordings' lines on a terminal too
            std::fprintf(notes, "Recording %zu of %zu: %s\n", i + 1, inputs.size(), inputs[i]);
        }
        UnopenedInput problem{};
        if (!read_recording(inputs[i], progress, problem)) {
            // Only an input that changed since it was checked, or a FIFO, gets here.
            discard_image_output();
            result.status = ConversionStatus::kSourceFailed;
            result.unopened.push_back(problem);
            return result;
        }
    }

    chunk_writer.image = output_name ? &uef_image : nullptr;
    write_merged_tape();
    chunk_writer.image = nullptr;
    result.blocks_written = tape_report.blocks_written;
    if (stop_requested())
        result.status = ConversionStatus::kInterrupted;
    if (output_name)
        finish_image_output(result);
    return result;
}
