/*
 * Calls each module's own reset, then clears the shared state those resets leave alone: the sound
 * card source's device and buffer, the current source, the last error, and the settings.
 */
#include "driver/module_reset.h"

#include "decoder/block_capture.h"
#include "decoder/frames.h"
#include "driver/capture_status.h"
#include "driver/command_line.h"
#include "driver/image_output.h"
#include "driver/startup_objects.h"
#include "sources/sound_source.h"
#include "sources/stop_signal.h"
#include "tape/chunk_writer.h"
#include "tape/converter.h"
#include "tape/merged_tape.h"

void reset_all_modules()
{
    decoder_reset();
    block_capture_reset();
    converter_reset();
    chunk_writer_reset();
    merged_tape_reset();
    image_output_reset();
    stop_signal_reset();
    capture_status_reset();
    soundcard_source.device_name = nullptr;
    soundcard_source.buffer_taken = nullptr;
    current_source = nullptr;
    error_message = nullptr;
    error_number = 0;
    settings = RunSettings{};
}
