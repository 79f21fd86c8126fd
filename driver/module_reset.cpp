#include "driver/module_reset.h"

#include "decoder/block_capture.h"
#include "decoder/frames.h"
#include "driver/command_line.h"
#include "sources/sound_source.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"

void reset_all_modules()
{
    decoder_reset();
    block_capture_reset();
    converter_reset();
    stop_signal_reset();
    current_source = nullptr;
    error_message = nullptr;
    error_number = 0;
    settings = RunSettings{};
}
