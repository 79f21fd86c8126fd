#pragma once
#include <cstdint>

#include "platform/failure.h"

// The format chunk of a RIFF WAVE file: what its fields say, and whether the
// samples it describes can be read.

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Tag, channels, rate, byte rate, block alignment, bits per sample.
constexpr uint32_t kFormatFieldsSize = 2 + 2 + 4 + 4 + 2 + 2;
// The extensible format adds an extension size, valid bits and a channel mask, then the sub-format GUID.
constexpr uint32_t kSubFormatOffset = kFormatFieldsSize + 2 + 2 + 4;
constexpr uint32_t kGuidSize = 16;
constexpr uint32_t kExtensibleFieldsSize = kSubFormatOffset + kGuidSize;
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxSampleRate = 1000000;

struct WavFormat {
    uint16_t tag = 0;  // the format tag; for the extensible format, the sub-format's
    bool extensible = false;
    bool known_sub_format = true;  // false: an extensible sub-format GUID not built on a format tag
    uint32_t channels = 0;
    uint32_t rate = 0;
    uint32_t bits = 0;  // per sample, as stored (the container's size)
};

// A little-endian field of 1 to 4 bytes.
uint32_t little_endian(const uint8_t* p, int bytes);
// The format from the first kFormatFieldsSize bytes of a format chunk.
WavFormat parse_format_fields(const uint8_t* fields);
// Takes the sub-format from the first kExtensibleFieldsSize bytes of an extensible format chunk.
void parse_extensible_fields(const uint8_t* fields, WavFormat& format);
// No failure when the samples can be read; otherwise the refusal, one line.
Failure judge_format(const WavFormat& format);
