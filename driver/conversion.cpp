#include "driver/conversion.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

#include "csw/csw_file.h"
#include "driver/command_line.h"
#include "driver/input_kind.h"
#include "driver/live_status.h"
#include "driver/recording_reader.h"
#include "map/map_blocks.h"
#include "platform/stop_signal.h"
#include "platform/system.h"
#include "sources/raw_file_source.h"
#include "sources/refused_source.h"
#include "sources/sndfile_source.h"
#include "sources/soundcard_source.h"
#include "sources/standard_streams.h"
#include "sources/wav_file_source.h"
#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tape/merged_tape.h"
#include "tape/progress_lines.h"
#include "tape/tape_assembler.h"
#include "uef/image_file.h"

namespace {
Failure unopened(const RunInput& input)
{
    Failure failure = input.source->failure();
    failure.what = input.name ? input.name : "";
    return failure;
}

// The result of a run whose input would not open: the image is given up.
ConversionResult not_opened(const RunInput& input, ImageFile& image)
{
    image.discard();
    ConversionResult result;
    result.status = ConversionStatus::kSourceFailed;
    result.unopened.push_back(unopened(input));
    return result;
}

// The inputs that are files by name (not the sound card, not standard input): what the image must not be.
std::vector<const char*> named_files(std::span<const RunInput> inputs)
{
    std::vector<const char*> names;
    for (const RunInput& input : inputs)
        if (input.name && !names_standard_stream(input.name))
            names.push_back(input.name);
    return names;
}

// Opens input; one read as it comes by name is told by its first bytes
// first, and its source replaced by the one for its kind.
bool open_input(RunInput& input, const Settings& settings)
{
    if (read_as_it_comes(input.name))
        input.source = open_as_it_comes(input.name, settings);
    return input.source->open(input.name);
}

// A FIFO, a device or standard input is only looked for: opening it would wait for a writer, and lose what it gave.
bool can_open(const RunInput& input, Failure& problem)
{
    namespace fs = std::filesystem;
    if (names_standard_stream(input.name))
        return true;
    std::error_code ec;
    const fs::file_status status = fs::status(input.name, ec);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
        return true;
    if (!input.source->open(input.name)) {
        problem = unopened(input);
        return false;
    }
    input.source->close();
    return true;
}

ConversionResult image_refusal(const ImageFile& image)
{
    ConversionResult result;
    switch (image.problem()) {
    case ImageProblem::kIsTheInput:
        result.status = ConversionStatus::kImageIsInput;
        result.same_input = image.same_input();
        break;
    case ImageProblem::kNotAnImage:
        result.status = ConversionStatus::kImageNotAnImage;
        break;
    default:
        result.status = ConversionStatus::kImageNotCreated;
        result.reason = image.failure().reason();
        break;
    }
    return result;
}

// Before anything is read: where a run killed outright leaves its blocks,
// when that is not the image's name with .partial, and the files such runs
// left, which would otherwise lie there unnoticed.
void announce_partial(const ImageFile& image, const RunOutput& output)
{
    for (const std::string& left : image.leftover_partials())
        std::fprintf(output.notes,
                     "%s is there from an earlier run of this image that did not finish (killed, or still running): it "
                     "is kept, with the blocks that run wrote.\n",
                     left.c_str());
    const std::string shortened = image.shortened_partial();
    if (!shortened.empty())
        std::fprintf(output.notes, "Writing the image to %s until the run ends: its name with .partial is too long.\n",
                     shortened.c_str());
    else if (!image.leftover_partials().empty())
        std::fprintf(output.notes, "Writing the image to %s until the run ends.\n", image.partial().c_str());
}

// The same for the CSW file, whose name a user looks for after a run killed outright.
void announce_csw_partial(const CswFile& csw, const RunOutput& output)
{
    const std::string partial = csw.shortened_partial();
    if (!partial.empty())
        std::fprintf(output.notes,
                     "Writing the CSW file to %s until the run ends: its name with .partial is too long.\n",
                     partial.c_str());
}

// The result of a run whose CSW file may not or cannot be written: nothing is read.
ConversionResult csw_refusal(const CswFile& csw)
{
    ConversionResult result;
    result.status = ConversionStatus::kCswRefused;
    result.csw.problem = csw.problem();
    result.csw.same_input = csw.same_input();
    result.csw.reason = csw.failure().reason();
    return result;
}

// Closes the CSW file once the recording has ended and puts it in place; the result's CSW part.
void finish_csw(CswFile& csw, ConversionResult& result)
{
    const bool finished = csw.finish();
    result.csw.written = csw.written();
    result.csw.pulses = csw.pulses();
    result.csw.seconds = csw.rate() > 0 ? static_cast<double>(csw.samples()) / csw.rate() : 0;
    if (finished)
        return;
    result.csw.problem = csw.problem();
    result.csw.reason = csw.failure().reason();
    result.csw.kept = csw.kept();
}

// Closes the image and puts it in place when it holds a block; the result's image part.
void finish_image(ImageFile& image, ConversionResult& result)
{
    if (image.finish(result.blocks_written > 0))
        return;
    result.status = image.problem() == ImageProblem::kWriteFailed ? ConversionStatus::kImageWriteFailed
                                                                  : ConversionStatus::kImageNotReplaced;
    result.reason = image.failure().reason();
    result.kept = image.kept();
}

RemedyFacts facts_of(const SoundSource& source, const Settings& settings)
{
    RemedyFacts facts;
    facts.every_measure = settings.every_measure;
    facts.measure = settings.decoder.measure;
    if (const auto* raw = dynamic_cast<const RawFileSource*>(&source)) {
        facts.input = RemedyFacts::Input::kRaw;
        facts.raw_rate = raw->get_sample_rate();
        facts.raw_signed = raw->is_signed;
    } else if (const auto* wav = dynamic_cast<const WavFileSource*>(&source)) {
        facts.input = RemedyFacts::Input::kChannels;
        facts.channel = wav->levels.channel;
        facts.other_channel = wav->levels.other_channel;
        facts.used_channel_peak = wav->levels.used_peak;
        facts.other_channel_peak = wav->levels.other_peak;
    } else if (const auto* coded = dynamic_cast<const SndfileSource*>(&source)) {
        facts.input = RemedyFacts::Input::kChannels;
        facts.channel = coded->levels.channel;
        facts.other_channel = coded->levels.other_channel;
        facts.used_channel_peak = coded->levels.used_peak;
        facts.other_channel_peak = coded->levels.other_peak;
    } else if (dynamic_cast<const SoundcardSource*>(&source)) {
        facts.input = RemedyFacts::Input::kSoundCard;
    }
    return facts;
}

void print_line(const RunOutput& output, const std::string& line, const RecordingReader& reader)
{
    // Once a line could not be written (its reader went away), none is tried again.
    if (std::ferror(output.progress))
        return;
    if (output.status)
        output.status->before_line();
    std::fputs(line.c_str(), output.progress);
    std::fputc('\n', output.progress);
    // Someone watching a capture, even through a pipe, sees each block as it comes.
    std::fflush(output.progress);
    if (output.status)
        output.status->after_line(reader.hearing());
}

// With a map asked for: a map of the recording input, which reader keeps the signal's track in.
RecordingMap* begin_map(RunMap& map, const RunInput& input, const SoundSource& source, const Settings& settings,
                        RecordingReader& reader)
{
    if (!settings.draws_map())
        return nullptr;
    map.recordings.push_back({input.name ? input.name : "sound card", {}, SignalTrack(source.get_sample_rate())});
    reader.keep_track(&map.recordings.back().signal);
    return &map.recordings.back();
}

// What the map takes from the closing report, once every block is told.
void end_map(ConversionResult& result, const Settings& settings)
{
    if (!settings.draws_map())
        return;
    result.map.image = settings.output_name ? settings.output_name : "";
    result.map.outcome = map_outcome(result.report, result.blocks_written > 0);
    add_missing_blocks(result.map, result.report);
    add_unread_signal(result.map, result.report);
}

// Stretches of tape signal of a recording (named recording, of several) that gave no block.
void note_unread_signal(const RecordingReader& reader, const std::string& recording, ConversionResult& result)
{
    for (const SignalStretch& s : reader.unread_signal())
        result.report.unread_signal.push_back({{s.start, recording}, {s.end, recording}});
    result.facts.unread_signal = !result.report.unread_signal.empty();
}

ConversionResult convert_one(RunInput& input, const Settings& settings, const RunOutput& output)
{
    ConversionResult result;
    ImageFile image;
    CswFile csw;
    // An input that cannot be opened is reported before an output that may not be written.
    const std::vector<const char*> inputs = named_files(std::span(&input, 1));
    const bool image_allowed = !settings.output_name || image.prepare(settings.output_name, inputs);
    const bool csw_allowed = !settings.csw_name || csw.prepare(settings.csw_name, inputs);
    if (!open_input(input, settings)) {
        csw.discard();
        return not_opened(input, image);
    }
    SoundSource& source = *input.source;
    if (!image_allowed || !csw_allowed) {
        source.close();
        image.discard();
        csw.discard();
        return image_allowed ? csw_refusal(csw) : image_refusal(image);
    }
    announce_partial(image, output);
    announce_csw_partial(csw, output);
    const auto* card = dynamic_cast<const SoundcardSource*>(&source);
    if (card && output.status)
        output.status->announce(*card);
    if (settings.output_name && !image.open(kVersionText)) {
        source.close();
        csw.discard();
        return image_refusal(image);
    }
    if (settings.csw_name && !csw.open(source.get_sample_rate())) {
        source.close();
        image.discard();
        return csw_refusal(csw);
    }
    image.sync_each_block = card != nullptr;

    ChunkWriter chunks;
    chunks.leadin_style = settings.leadin_style;
    chunks.image = settings.output_name ? &image.uef() : nullptr;
    TapeAssembler assembler(&chunks, result.report);
    ProgressLines lines(settings.beep_text());
    RecordingReader reader(settings, source.get_sample_rate());
    RecordingMap* map = begin_map(result.map, input, source, settings, reader);
    if (settings.csw_name)
        reader.copy_samples_to([&csw](const int8_t* samples, size_t count) { csw.take(samples, count); });
    // Flushed each time a block reaches the image, so that a run killed outright leaves it readable.
    const auto note_written = [&](size_t written_before) {
        if (!settings.output_name || result.report.blocks_written == written_before)
            return;
        image.block_written();
        // A reader that went away takes nothing more: the run ends as a stop ends it.
        if (image.write_failed() && image.to_standard_output())
            request_stop();
    };
    reader.read(source, output.status, [&](const TapePlace& place) {
        const TapeBlock& block = place.block();
        const size_t written_before = result.report.blocks_written;
        bool kept = false;
        if (block.bad) {
            std::optional<std::string> name;
            if (tape_block_header_is_good(block.bytes(), block.length()))
                name = block.name();
            assembler.take_damaged({block.seconds(), ""}, {block.end_seconds(), ""}, name);
        } else {
            BlockOrigin origin{{block.seconds(), ""},
                               {block.end_seconds(), ""},
                               block.repaired_from,
                               block.bytes_by_vote,
                               "",
                               block.reading.baud};
            kept = assembler.take_block(block.bytes(), block.length(), origin) == Placement::kKept;
        }
        note_written(written_before);
        if (map)
            map->blocks.push_back(map_block_of_place(place, kept));
        print_line(output, lines.line_of(block), reader);
    });
    const size_t written_before = result.report.blocks_written;
    assembler.finish();
    note_written(written_before);
    result.facts = facts_of(source, settings);
    result.facts.silent = reader.silent();
    result.facts.empty = reader.empty();
    note_unread_signal(reader, "", result);
    source.close();

    result.blocks_written = result.report.blocks_written;
    if (card && card->capture_error()) {
        result.status = ConversionStatus::kCaptureFailed;
        result.message = card->capture_error();
    } else if (stop_requested() && !card) {
        result.status = ConversionStatus::kInterrupted;
    }
    end_map(result, settings);
    if (settings.output_name)
        finish_image(image, result);
    if (settings.csw_name)
        finish_csw(csw, result);
    return result;
}

ConversionResult convert_several(std::vector<RunInput>& inputs, const Settings& settings, const RunOutput& output)
{
    // Every input is checked first, so that none that cannot be opened is found after minutes of decoding.
    ConversionResult result;
    for (const RunInput& input : inputs) {
        Failure problem;
        if (!can_open(input, problem))
            result.unopened.push_back(problem);
    }
    if (!result.unopened.empty()) {
        result.status = ConversionStatus::kSourceFailed;
        return result;
    }
    ImageFile image;
    if (settings.output_name) {
        if (!image.prepare(settings.output_name, named_files(inputs)) || !image.open(kVersionText))
            return image_refusal(image);
        announce_partial(image, output);
    }

    MergedTape merged;
    for (size_t i = 0; i < inputs.size() && !stop_requested(); ++i) {
        RunInput& input = inputs[i];
        if (i > 0) {
            std::fflush(output.progress);  // the line comes between the recordings' lines on a terminal too
            std::fprintf(output.notes, "Recording %zu of %zu: %s\n", i + 1, inputs.size(), input.name);
        }
        // Only an input that changed since it was checked, or a FIFO, fails here.
        if (!open_input(input, settings))
            return not_opened(input, image);
        SoundSource& source = *input.source;
        PassBlocks pass = merged.begin_recording(input.name);
        ProgressLines lines(settings.beep_text());
        RecordingReader reader(settings, source.get_sample_rate());
        begin_map(result.map, input, source, settings, reader);
        reader.read(source, output.status, [&](const TapePlace& place) {
            record_block(pass, merged.table, place);
            print_line(output, lines.line_of(place.block()), reader);
        });
        result.facts = facts_of(source, settings);
        result.facts.silent = reader.silent();
        result.facts.empty = reader.empty();
        note_unread_signal(reader, input.name, result);
        source.close();
        if (i > 0 && !merged.shares_a_block(pass))
            std::fprintf(output.notes,
                         "%s has no block in common with the recordings before it: another tape? It is merged all "
                         "the same.\n",
                         input.name);
        merged.merge_recording(std::move(pass));
    }

    ChunkWriter chunks;
    chunks.leadin_style = settings.leadin_style;
    chunks.image = settings.output_name ? &image.uef() : nullptr;
    merged.write(chunks, result.report);
    result.blocks_written = result.report.blocks_written;
    if (settings.draws_map())
        add_merged_blocks(result.map, merged);
    end_map(result, settings);
    if (stop_requested())
        result.status = ConversionStatus::kInterrupted;
    if (settings.output_name)
        finish_image(image, result);
    return result;
}
}  // namespace

void drop_repeated_inputs(std::vector<RunInput>& inputs, const RunOutput& output)
{
    for (size_t i = 1; i < inputs.size();) {
        const char* name = inputs[i].name;
        size_t earlier = 0;
        while (earlier < i &&
               !(name && inputs[earlier].name &&
                 (std::strcmp(name, inputs[earlier].name) == 0 || same_file(name, inputs[earlier].name))))
            ++earlier;
        if (earlier == i) {
            ++i;
            continue;
        }
        std::fprintf(output.notes, "%s and %s are the same recording: it is read once.\n", inputs[earlier].name, name);
        inputs.erase(inputs.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::vector<RunInput> run_inputs(const Settings& settings)
{
    std::vector<RunInput> inputs;
    bool standard_input_taken = false;
    for (const char* name : settings.input_names) {
        // Standard input is read once (drop_repeated_inputs drops the repeat): its first bytes go to the first.
        if (names_standard_stream(name) && standard_input_taken) {
            inputs.push_back({name, std::make_unique<RefusedSource>("standard input is read once")});
            continue;
        }
        standard_input_taken = standard_input_taken || names_standard_stream(name);
        inputs.push_back({name, make_source(name, settings)});
    }
    if (inputs.empty())
        inputs.push_back({nullptr, make_source(nullptr, settings)});
    return inputs;
}

ConversionResult convert(std::vector<RunInput>& inputs, const Settings& settings, const RunOutput& output)
{
    drop_repeated_inputs(inputs, output);
    return inputs.size() > 1 ? convert_several(inputs, settings, output)
                             : convert_one(inputs.front(), settings, output);
}
