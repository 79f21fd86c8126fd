#include "sources/wav_format.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// A sub-format GUID built on a format tag: the tag in the first two bytes,
// then two zero bytes, then these twelve.
constexpr uint32_t kSubFormatTailOffset = 4;
constexpr uint8_t kSubFormatTail[kGuidSize - kSubFormatTailOffset] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                                      0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// What a refusal tells the user to do instead.
constexpr const char* kWhatIsRead =
    "only 8, 16, 24 or 32-bit PCM and 32 or 64-bit float are read - save it as 16-bit PCM";

// The formats that recorders and converters most often put in a WAV file besides PCM.
struct NamedTag {
    uint16_t tag;
    const char* name;
};
constexpr NamedTag kNamedTags[] = {
    {0x0002, "ADPCM"}, {0x0006, "A-law"}, {0x0007, "mu-law"}, {0x0011, "ADPCM"}, {0x0055, "MP3"},
};

const char* tag_name(uint16_t tag)
{
    for (const NamedTag& named : kNamedTags) {
        if (named.tag == tag)
            return named.name;
    }
    return nullptr;
}

bool readable_encoding(const WavFormat& f)
{
    if (!f.known_sub_format)
        return false;
    if (f.tag == kFormatPcm)
        return f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
    if (f.tag == kFormatFloat)
        return f.bits == 32 || f.bits == 64;
    return false;
}

// A format tag as the documents of the format write it: 0x0055.
std::string tag_text(uint16_t tag)
{
    char text[sizeof "0xFFFF"];
    std::snprintf(text, sizeof text, "0x%04X", tag);
    return text;
}

// Says what the file holds, so the user knows what the recorder wrote.
std::string describe_encoding(const WavFormat& f)
{
    const std::string bits = std::to_string(f.bits);
    if (!f.known_sub_format)
        return "audio of an unknown extensible sub-format (" + bits + " bits per sample)";
    if (f.tag == kFormatPcm)
        return bits + "-bit PCM";
    if (f.tag == kFormatFloat)
        return bits + "-bit float";
    if (const char* name = tag_name(f.tag))
        return std::string(name) + " audio (format tag " + tag_text(f.tag) + ", " + bits + " bits per sample)";
    return "audio of format tag " + tag_text(f.tag) + " (" + bits + " bits per sample)";
}
}  // namespace

uint32_t little_endian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

WavFormat parse_format_fields(const uint8_t* fields)
{
    WavFormat f;
    f.tag = static_cast<uint16_t>(little_endian(fields, 2));
    f.extensible = f.tag == kFormatExtensible;
    f.channels = little_endian(fields + 2, 2);
    f.rate = little_endian(fields + 4, 4);
    f.bits = little_endian(fields + 14, 2);
    return f;
}

void parse_extensible_fields(const uint8_t* fields, WavFormat& format)
{
    const uint8_t* guid = fields + kSubFormatOffset;
    format.tag = static_cast<uint16_t>(little_endian(guid, 2));
    format.known_sub_format = little_endian(guid + 2, 2) == 0 &&
                              std::memcmp(guid + kSubFormatTailOffset, kSubFormatTail, sizeof kSubFormatTail) == 0;
}

Failure judge_format(const WavFormat& format)
{
    if (!readable_encoding(format))
        return judged_failure("wav file holds " + describe_encoding(format) + "; " + kWhatIsRead);
    if (format.channels < 1 || format.channels > kMaxChannels)
        return judged_failure("wav file has " + std::to_string(format.channels) + " channels; only files of 1 to " +
                              std::to_string(kMaxChannels) + " channels are read");
    if (format.rate < 1 || format.rate > kMaxSampleRate)
        return judged_failure("wav file has a sample rate of " + std::to_string(format.rate) + "; only 1 to " +
                              std::to_string(kMaxSampleRate) + " samples a second are read");
    return {};
}
