#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "synth/signal_options.h"
#include "synth/tape_layout.h"
#include "tests/support/images.h"
#include "tests/support/tape_maker.h"

// Runs whole conversions in the process: a synthesised tape is served from
// memory and converted as the program does, and the progress lines and the
// image's chunks are collected.

struct ConversionOptions {
    int32_t calibration_mode = 0;
    int32_t bit_period = 0;
    bool sign_measurer = false;
    bool filtered_measurer = false;  // wins over sign_measurer
    bool every_measure = false;      // wins over both
    int32_t leadin_style = 0;
    bool beep = false;
    size_t piece = SIZE_MAX;  // the source hands over at most this many samples at a time
};

struct Conversion {
    std::string out;               // progress lines
    bool image = false;            // an image was written: it holds a block
    std::vector<UefChunk> chunks;  // the image's chunks after the origin chunk
};

// Converts samples taken at rate; the image is checked to start with the origin chunk.
Conversion convert_samples(const std::vector<int8_t>& samples, int32_t rate, const ConversionOptions& options = {});

// Tone and gap payloads as the image holds them (16 bits, low byte first),
// written out here rather than taken from the converter, so that a wrong
// length fails a test.
using Payload = std::vector<uint8_t>;
const Payload kTone600 = {0x58, 0x02};   // before a following block of a file
const Payload kTone1500 = {0xDC, 0x05};  // each side of the dummy byte
const Payload kTone2000 = {0xD0, 0x07};  // trailer before every file but the first
const Payload kTone5000 = {0x88, 0x13};  // long lead-in
constexpr uint8_t kDummy = 0xDC;
constexpr uint16_t kIdData = 0x0100;
constexpr uint16_t kIdTone = 0x0110;
constexpr uint16_t kIdGap = 0x0112;

// Builders of the expected image and progress lines.
struct ExpectedTape {
    std::vector<UefChunk> chunks;
    std::string out;
    // Lead-in of a new file (with the trailer before every file but the first) and the block.
    ExpectedTape& new_file(const synth::Block& block, bool first, int32_t leadin_style = 0);
    // The next block of the same file.
    ExpectedTape& next_block(const synth::Block& block);
    // A good block that is not the one expected.
    ExpectedTape& skipped(const synth::Block& block, const std::string& expecting);
    // A line as it stands.
    ExpectedTape& line(const std::string& text);
    // The two closing chunks with the last tone's payload.
    ExpectedTape& closing(const Payload& tone);

private:
    void found(const synth::Block& block);
    void accepted(const synth::Block& block);
};

// "%10s" of a name.
std::string padded(const std::string& name);
// " %02x" style block number.
std::string hex2(int number);
