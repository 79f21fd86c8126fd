#include "driver/run.h"

#include <cstdio>

#include "driver/command_line.h"
#include "driver/conversion.h"
#include "sources/platform.h"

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
    const ConversionResult result = convert_recording(settings.input_name, settings.output_name, stdout);
    switch (result.status) {
    case ConversionStatus::kConverted:
        return kExitSuccess;
    case ConversionStatus::kSourceFailed:
        if (result.message)
            return report(result.message, kExitSourceFailed);
        std::fputs("Undetermined error\n", stderr);
        return kExitSourceFailed;
    case ConversionStatus::kImageNotCreated:
        return report("could not create output file", kExitImageFailed);
    case ConversionStatus::kImageWriteFailed:
        return report("could not write output file (disk full or write error)", kExitImageFailed);
    case ConversionStatus::kCaptureFailed:
        return report(result.message, kExitCaptureFailed);
    case ConversionStatus::kInterrupted:
        return kExitInterrupted;
    }
    return kExitSuccess;
}
