#include "tests/tape_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "decoder/cycles.h"
#include "decoder/frames.h"
#include "driver/command_line.h"
#include "sources/memory_source.h"
#include "synth/raw_writer.h"
#include "synth/render_tape.h"
#include "tape/converter.h"
#include "uef/uef_file.h"

std::vector<int8_t> render_signed(const std::vector<synth::Block>& blocks, const synth::SignalOptions& signal)
{
    const std::vector<float> wave = synth::render_tape(blocks, signal);
    const std::vector<uint8_t> bytes = synth::to_raw_bytes(wave, true);
    return std::vector<int8_t>(bytes.begin(), bytes.end());
}

Conversion convert_samples(const std::vector<int8_t>& samples, int32_t rate, const ConversionOptions& options)
{
    reset_all_modules();
    MemorySource source;
    source.set_samples(samples.data(), samples.size(), rate);
    EXPECT_TRUE(source.open(nullptr));
    current_source = &source;
    cycles.measure_cycle = options.sign_measurer ? measure_cycle_sign : measure_cycle_peak;
    frames.calibration_mode = options.calibration_mode;
    frames.bit_period = options.bit_period;
    converter.leadin_style = options.leadin_style;
    converter.beep_text = options.beep ? "\a" : "";

    TempDir dir;
    const std::string path = dir.path("t.uef");
    UefFile image;
    CapturedOutput out;
    prime_decoder();
    calibrate();
    EXPECT_FALSE(image.open(path.c_str(), "w", 5, 0));
    image.write_chunk(kChunkOrigin, sizeof kVersionText, kVersionText);
    converter.out = out.stream();
    converter.image = &image;
    convert_tape();
    EXPECT_FALSE(image.close());
    converter_reset();

    Conversion result;
    result.out = out.text();
    result.chunks = parse_chunks(gunzip_file(path));
    const Chunk origin{kChunkOrigin, std::vector<uint8_t>(kVersionText, kVersionText + sizeof kVersionText)};
    if (result.chunks.empty() || !(result.chunks.front() == origin)) {
        ADD_FAILURE() << "the image does not start with the origin chunk";
    } else {
        result.chunks.erase(result.chunks.begin());
    }
    return result;
}

std::string padded(const std::string& name)
{
    char text[512];
    std::snprintf(text, sizeof text, "%10s", name.c_str());
    return text;
}

std::string hex2(int number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    return text;
}

void ExpectedTape::found(const synth::Block& block)
{
    out += "Found : " + padded(block.name) + " " + hex2(block.number) + "\t";
}

void ExpectedTape::accepted(const synth::Block& block)
{
    chunks.push_back({kChunkData, block.bytes});
    out += block.last ? "Loaded\n\n" : "Loading\n";
}

ExpectedTape& ExpectedTape::new_file(const synth::Block& block, bool first, int32_t leadin_style)
{
    found(block);
    if (!first) {
        chunks.push_back({kChunkCarrier, le16(kTrailerCycles)});
        chunks.push_back({kChunkGap, le16(kTrailerCycles)});
    }
    if (leadin_style == kLeadinLong) {
        chunks.push_back({kChunkCarrier, le16(kLongLeadinCycles)});
    } else {
        chunks.push_back({kChunkCarrier, le16(kShortLeadinCycles)});
        chunks.push_back({kChunkData, {kDummyByte}});
        chunks.push_back({kChunkCarrier, le16(kShortLeadinCycles)});
    }
    accepted(block);
    return *this;
}

ExpectedTape& ExpectedTape::next_block(const synth::Block& block)
{
    found(block);
    chunks.push_back({kChunkCarrier, le16(kInterBlockCycles)});
    accepted(block);
    return *this;
}

ExpectedTape& ExpectedTape::skipped(const synth::Block& block, const std::string& expecting)
{
    found(block);
    out += "Expecting " + expecting + "\n";
    return *this;
}

ExpectedTape& ExpectedTape::line(const std::string& text)
{
    out += text + "\n";
    return *this;
}

ExpectedTape& ExpectedTape::closing(uint16_t value)
{
    chunks.push_back({kChunkCarrier, le16(value)});
    chunks.push_back({kChunkGap, le16(value)});
    return *this;
}
