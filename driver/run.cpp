#include "driver/run.h"

#include <cstdio>

#include "decoder/frames.h"
#include "driver/command_line.h"
#include "driver/startup_objects.h"
#include "sources/platform.h"
#include "sources/stop_signal.h"
#include "tape/converter.h"

namespace {
int report(const char* message, int code)
{
    std::fprintf(stderr, "ERROR : %s\n", message);
    return code;
}
}  // namespace

int run_program(int argc, char** argv)
{
    const int status = parse_command_line(argc, argv);
    if (status != kRun)
        return status;

    install_stop_handlers();
    if (!current_source->open(settings.input_name)) {
        if (error_message)
            return report(error_message, kExitSourceFailed);
        std::fputs("Undetermined error\n", stderr);
        return kExitSourceFailed;
    }

    prime_decoder();
    calibrate();

    if (uef_image.open(settings.output_name, "w", 5, 0)) {
        current_source->close();
        return report("could not create output file", kExitImageFailed);
    }
    uef_image.write_chunk(kChunkOrigin, sizeof kVersionText, kVersionText);

    converter.out = stdout;
    converter.image = &uef_image;
    convert_tape();

    current_source->close();
    const bool image_failed = uef_image.close();
    if (image_failed)
        return report("could not write output file (disk full or write error)", kExitImageFailed);
    if (soundcard_source.capture_error)
        return report(soundcard_source.capture_error, kExitCaptureFailed);
    if (stop_requested() && current_source != &soundcard_source)
        return kExitInterrupted;
    return kExitSuccess;
}
