/*
 * Runs a whole conversion inside the test process and builds the results a test compares it with.
 * convert_samples serves the samples from a MemorySource and maps the options onto Settings. It
 * writes the image into a temporary folder and returns the progress text and the image's chunks,
 * with the leading origin chunk checked and removed. ExpectedTape grows the same two things, a
 * chunk list and a progress text, one block at a time through chained calls, so a test can compare
 * both.
 */
#include "tests/tape_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "driver/conversion.h"
#include "sources/memory_source.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

Conversion convert_samples(const std::vector<int8_t>& samples, int32_t rate, const ConversionOptions& options)
{
    auto source = std::make_unique<MemorySource>();
    source->set_samples(samples.data(), samples.size(), rate);
    source->piece = options.piece;
    Settings settings;
    settings.every_measure = options.every_measure;
    // Measurer priority: filtered over sign over peak, so with both flags set the choice is
    // kFiltered.
    settings.decoder.measure = options.filtered_measurer ? CycleMeasure::kFiltered
                               : options.sign_measurer   ? CycleMeasure::kSign
                                                         : CycleMeasure::kPeak;
    settings.decoder.calibration_mode = options.calibration_mode;
    settings.decoder.bit_period = options.bit_period;
    settings.leadin_style = options.leadin_style;
    settings.beep = options.beep;

    TempDir dir;
    const std::string path = dir.path("t.uef");
    // output_name points into path's buffer, which lives until this function returns, well after
    // convert has finished with it.
    settings.output_name = path.c_str();
    CapturedOutput out;
    RunOutput output;
    output.progress = out.stream();
    std::vector<RunInput> inputs;
    // The source is moved into the input list and not touched here afterwards.
    inputs.push_back({nullptr, std::move(source)});
    const ConversionResult result = convert(inputs, settings, output);
    EXPECT_EQ(result.status, ConversionStatus::kConverted);

    Conversion conversion;
    conversion.out = out.text();
    conversion.image = file_exists(path);
    // An image file must exist exactly when at least one block was written; the check covers both
    // directions.
    EXPECT_EQ(conversion.image, result.blocks_written > 0) << "an image without a block, or a block without an image";
    // With no image, chunks stays empty.
    if (!conversion.image)
        return conversion;
    conversion.chunks = image_chunks(path);
    const UefChunk origin{0x0000,
                          std::vector<uint8_t>({'C', 'a', 's', 's', 'o', 'r', 'a', ' ', '0', '.', '3', 'a', 0})};
    // The first chunk must match the origin chunk exactly, id and bytes including the closing
    // zero. Only then is it dropped, so chunks holds just what the conversion produced.
    if (conversion.chunks.empty() || !(conversion.chunks.front() == origin)) {
        ADD_FAILURE() << "the image does not start with the origin chunk";
    } else {
        conversion.chunks.erase(conversion.chunks.begin());
    }
    return conversion;
}

std::string padded(const std::string& name)
{
    char text[512];
    // Right-aligned in ten columns: "ALPHA" becomes five spaces then ALPHA; a longer name is
    // printed whole.
    std::snprintf(text, sizeof text, "%10s", name.c_str());
    return text;
}

std::string hex2(int number)
{
    char text[16];
    // At least two lowercase hex digits: 1 gives "01", 26 gives "1a".
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    return text;
}

void ExpectedTape::found(const synth::Block& block)
{
    // The line is left open after a tab, for accepted() or skipped() to finish.
    out += "Found : " + padded(block.name) + " " + hex2(block.number) + "\t";
}

void ExpectedTape::accepted(const synth::Block& block)
{
    // Only an accepted block adds a data chunk, holding the block's recorded bytes.
    chunks.push_back({kIdData, block.bytes});
    out += block.last ? "Loaded\n\n" : "Loading\n";
}

ExpectedTape& ExpectedTape::new_file(const synth::Block& block, bool first, int32_t leadin_style)
{
    found(block);
    // Every file after the first starts with a 2000 tone and gap pair before its own lead-in.
    if (!first) {
        chunks.push_back({kIdTone, kTone2000});
        chunks.push_back({kIdGap, kTone2000});
    }
    // kLeadinLong gives one long tone; any other style gives a short tone, the dummy byte, then a
    // second short tone.
    if (leadin_style == kLeadinLong) {
        chunks.push_back({kIdTone, kTone5000});
    } else {
        chunks.push_back({kIdTone, kTone1500});
        chunks.push_back({kIdData, {kDummy}});
        chunks.push_back({kIdTone, kTone1500});
    }
    accepted(block);
    return *this;
}

ExpectedTape& ExpectedTape::next_block(const synth::Block& block)
{
    found(block);
    // A later block of the same file has only the 600 tone before it.
    chunks.push_back({kIdTone, kTone600});
    accepted(block);
    return *this;
}

ExpectedTape& ExpectedTape::skipped(const synth::Block& block, const std::string& expecting)
{
    found(block);
    // A skipped block adds no chunk, only the Expecting line ending the open one.
    out += "Expecting " + expecting + "\n";
    return *this;
}

ExpectedTape& ExpectedTape::line(const std::string& text)
{
    out += text + "\n";
    return *this;
}

ExpectedTape& ExpectedTape::closing(const Payload& tone)
{
    chunks.push_back({kIdTone, tone});
    chunks.push_back({kIdGap, tone});
    return *this;
}
