#include "driver/run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/conversion.h"
#include "driver/input_list.h"
#include "driver/live_status.h"
#include "driver/map_output.h"
#include "driver/remedy.h"
#include "platform/stop_signal.h"
#include "platform/system.h"
#include "sources/soundcard_source.h"
#include "sources/standard_streams.h"
#include "tape/tape_name.h"

namespace {
int report(const std::string& message, int code)
{
    std::fprintf(stderr, "ERROR : %s\n", message.c_str());
    return code;
}

// " (reason)" when there is one.
std::string because(const std::string& reason)
{
    return reason.empty() ? "" : " (" + reason + ")";
}

// The recordings read, as "a.wav", "a.wav or b.wav", "a.wav, b.wav or c.raw".
std::string input_words(const Settings& settings)
{
    const std::vector<const char*>& names = settings.input_names;
    if (names.empty())
        return "the sound card";
    std::string words = names[0];
    for (size_t i = 1; i < names.size(); ++i)
        words += (i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return words;
}

// An error line for every input that could not be opened.
int source_failed(const ConversionResult& result, const Settings& settings)
{
    for (const Failure& input : result.unopened) {
        std::string text = !input.message.empty() ? input.message : "could not open the input";
        // Spelled with its own line end in the first release; the name follows it now.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!input.what.empty())
            text += ": " + input.what;
        text += because(input.system_reason());
        if (input.what.empty() && settings.device_name)
            text += "; -d list shows the inputs there are";
        report(text, kExitSourceFailed);
    }
    return kExitSourceFailed;
}

int image_failed(const ConversionResult& result, const Settings& settings)
{
    const std::string image = settings.output_name;
    if (names_standard_output(settings.output_name) && result.status == ConversionStatus::kImageWriteFailed)
        return report("could not write the image to standard output" + because(result.reason), kExitImageFailed);
    if (names_standard_output(settings.output_name) && result.status == ConversionStatus::kImageNotCreated)
        return report("could not write the image to standard output" + because(result.reason), kExitImageFailed);
    switch (result.status) {
    case ConversionStatus::kImageIsInput:
        return report("will not write the image " + image + " over the recording " + result.same_input +
                          ": they are the same file",
                      kExitImageFailed);
    case ConversionStatus::kImageNotAnImage:
        return report("will not replace " + image + ": it is not a UEF image (name a new file, or an image to replace)",
                      kExitImageFailed);
    case ConversionStatus::kImageNotCreated:
        return report("could not create output file: " + image + because(result.reason), kExitImageFailed);
    case ConversionStatus::kImageWriteFailed:
        report("could not write output file (disk full or write error): " + image + because(result.reason),
               kExitImageFailed);
        break;
    default:  // kImageNotReplaced
        report("could not replace " + image + because(result.reason), kExitImageFailed);
        break;
    }
    if (!result.kept.empty())
        std::fprintf(stderr, "The %zu block(s) written are kept in %s.\n", result.blocks_written, result.kept.c_str());
    return kExitImageFailed;
}

// Why the CSW file could not be written or put in place; its exit code.
int csw_failed(const CswOutcome& csw, const Settings& settings)
{
    const std::string name = settings.csw_name;
    switch (csw.problem) {
    case ImageProblem::kIsTheInput:
        return report("will not write the CSW file " + name + " over the recording " +
                          (csw.same_input ? csw.same_input : "") + ": they are the same file",
                      kExitImageFailed);
    case ImageProblem::kNotAnImage:
        return report("will not replace " + name + ": it is not a CSW file (name a new file, or a CSW file to replace)",
                      kExitImageFailed);
    case ImageProblem::kCannotCreate:
        return report("could not create output file: " + name + because(csw.reason), kExitImageFailed);
    case ImageProblem::kWriteFailed:
        return report("could not write output file (disk full or write error): " + name + because(csw.reason),
                      kExitImageFailed);
    default:  // kNotReplaced
        report("could not replace " + name + because(csw.reason), kExitImageFailed);
        if (!csw.kept.empty())
            std::fprintf(stderr, "The CSW file is kept whole in %s.\n", csw.kept.c_str());
        return kExitImageFailed;
    }
}

// The CSW file's line once the run has ended: where it went, or why it did not; the exit code it
// leaves of code, the run's so far (a CSW file that failed makes it that of an output that failed).
int csw_outcome(const ConversionResult& result, const Settings& settings, int code)
{
    if (result.csw.problem != ImageProblem::kNone)
        return csw_failed(result.csw, settings);
    if (result.csw.written)
        std::fprintf(stderr, "Wrote %s: the whole recording, %s in %llu pulses.\n", settings.csw_name,
                     recording_position(result.csw.seconds).c_str(),
                     static_cast<unsigned long long>(result.csw.pulses));
    else
        std::fprintf(stderr, "The recording gave no sample, so no CSW file was written.\n");
    // Nothing at all written is no success.
    if (!result.csw.written && !settings.output_name && code == kExitSuccess)
        return kExitNoBlock;
    return code;
}

// What the run read, once it ran to its end (or was stopped, or the sound card failed).
int tape_outcome(const ConversionResult& result, const Settings& settings)
{
    int code = kExitSuccess;
    if (result.status == ConversionStatus::kCaptureFailed)
        code = report(result.message, kExitCaptureFailed);
    else if (result.status == ConversionStatus::kInterrupted)
        code = kExitInterrupted;

    // With no image asked for, the blocks read are told but decide nothing: the CSW file keeps the recording.
    if (!settings.output_name) {
        if (result.blocks_written == 0)
            std::fprintf(stderr, "No tape block was read whole from %s.\n", input_words(settings).c_str());
        else
            result.report.print(stderr, nullptr);
        return code;
    }
    if (result.blocks_written == 0) {
        if (code != kExitSuccess) {
            std::fputs(result.report.blocks_read_whole > 0
                           ? "No tape block could be written before the end, so no image was written.\n"
                           : "No tape block was read whole before the end, so no image was written.\n",
                       stderr);
            return code;
        }
        const size_t damaged = result.report.damaged.size();
        report("no tape block was read whole from " + input_words(settings) + " (" +
                   (damaged == 0
                        ? std::string("no damaged block either")
                        : std::to_string(damaged) + (damaged == 1 ? " damaged block" : " damaged blocks") + " seen") +
                   ")",
               kExitNoBlock);
        result.report.print_unread_signal(stderr);
        std::fprintf(stderr, "%s\n", no_block_remedy(result.facts).c_str());
        return kExitNoBlock;
    }
    result.report.print(stderr, names_standard_output(settings.output_name) ? "standard output" : settings.output_name);
    if (code == kExitSuccess && result.report.incomplete())
        code = kExitIncomplete;
    return code;
}
}  // namespace

int run_program(int argc, char** argv)
{
    const CommandLine line = parse_command_line(argc, argv);
    if (line.show_version) {
        std::printf("%s\n", version_line().c_str());
        return kExitSuccess;
    }
    if (line.status == kInvalidOption)
        report(line.fault, kInvalidOption);
    if (!line.stray_words.empty())
        std::fprintf(stderr, "%s\n", line.stray_words.c_str());
    if (line.status != kRun)
        return line.exit_code();
    const Settings& settings = line.settings;

    if (settings.list_inputs) {
        list_inputs(capture_platform(), stdout, stderr);
        return kExitSuccess;
    }

    RunOutput output;
    if (names_standard_output(settings.output_name)) {
        // The image's bytes alone go to standard output; a terminal would show them as garbage.
        if (is_terminal(stdout))
            return report(
                "will not write the image to standard output: it is a terminal (send it to a file or a "
                "pipe, or name the image with -o)",
                kExitImageFailed);
        output.progress = stderr;
    }
    // A reader that goes away (| head) makes writes fail rather than end the
    // run: the image and the report come first, the progress lines stop.
    ignore_broken_pipe();
    const std::string map_refused = map_refusal(settings);
    if (!map_refused.empty())
        return report(map_refused, kExitImageFailed);

    install_stop_handlers();
    const bool capturing = settings.input_names.empty();
    LiveStatus status(stderr, is_terminal(stderr));
    if (capturing)
        output.status = &status;
    std::vector<RunInput> inputs = run_inputs(settings);
    const ConversionResult result = convert(inputs, settings, output);
    // Whatever comes next (an error, the closing report) stands on a line of its own.
    if (capturing)
        status.stop();
    switch (result.status) {
    case ConversionStatus::kSourceFailed:
        return source_failed(result, settings);
    case ConversionStatus::kImageIsInput:
    case ConversionStatus::kImageNotAnImage:
    case ConversionStatus::kImageNotCreated:
        return image_failed(result, settings);
    case ConversionStatus::kImageWriteFailed:
    case ConversionStatus::kImageNotReplaced:
        // The recording was read: its CSW file is told of too.
        return settings.csw_name ? csw_outcome(result, settings, image_failed(result, settings))
                                 : image_failed(result, settings);
    case ConversionStatus::kCswRefused:
        return csw_failed(result.csw, settings);
    default:
        break;
    }
    int code = tape_outcome(result, settings);
    if (settings.csw_name)
        code = csw_outcome(result, settings, code);
    // The run read samples: the map shows what was heard, most of all when nothing came through.
    if (settings.draws_map() && !write_maps(settings, result.map, stderr) && code == kExitSuccess)
        code = kExitImageFailed;
    return code;
}
