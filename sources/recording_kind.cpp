#include "sources/recording_kind.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "csw/csw_format.h"
#include "platform/system.h"
#include "uef/uef_file.h"
#include "uef/uef_image.h"

namespace {
constexpr size_t kSignatureSize = 4;
// RIFF and IFF containers: an id, a 32-bit size, then the form type.
constexpr size_t kFormTypeAt = 8;

constexpr size_t kId3HeaderSize = 10;
constexpr size_t kId3FooterSize = 10;
constexpr uint8_t kId3FooterFlag = 0x10;

constexpr size_t kMpegHeaderSize = 4;
// Bit rates in kbit/s by index: MPEG-1 layers I, II and III; MPEG-2 and 2.5 layer I; their layers II and III.
constexpr int kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
// Sample rates by index for MPEG-1; MPEG-2 halves them, MPEG-2.5 quarters them.
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};
// The header's version field (0 is MPEG-2.5) and layer field, as coded.
constexpr int kVersionReserved = 1, kVersionMpeg2 = 2, kVersionMpeg1 = 3;
constexpr int kLayerReserved = 0, kLayer3 = 1, kLayer1 = 3;
constexpr int kRateReserved = 3, kBitRateFree = 0, kBitRateBad = 15;

bool starts_with(const uint8_t* head, size_t size, const char* text, size_t at = 0)
{
    const size_t length = std::strlen(text);
    return size >= at + length && std::memcmp(head + at, text, length) == 0;
}

// The length of the MPEG audio frame whose header is at p, or 0 when p holds
// no header that a frame of known length begins with (free format has none).
size_t mpeg_frame_length(const uint8_t* p)
{
    const int version = p[1] >> 3 & 3;
    const int layer = p[1] >> 1 & 3;
    const int rate_index = p[2] >> 2 & 3;
    const int bit_rate_index = p[2] >> 4;
    const bool padded = (p[2] >> 1 & 1) != 0;
    const bool reserved_emphasis = (p[3] & 3) == 2;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0 || version == kVersionReserved || layer == kLayerReserved ||
        rate_index == kRateReserved || bit_rate_index == kBitRateFree || bit_rate_index == kBitRateBad ||
        reserved_emphasis)
        return 0;
    const bool mpeg1 = version == kVersionMpeg1;
    const int table = mpeg1 ? kLayer1 - layer : layer == kLayer1 ? 3 : 4;
    const long bit_rate = 1000L * kBitRates[table][bit_rate_index];
    const long rate = kMpeg1Rates[rate_index] / (mpeg1 ? 1 : version == kVersionMpeg2 ? 2 : 4);
    if (layer == kLayer1)
        return static_cast<size_t>((12 * bit_rate / rate + (padded ? 1 : 0)) * 4);
    const long slots = layer == kLayer3 && version != kVersionMpeg1 ? 72 : 144;
    return static_cast<size_t>(slots * bit_rate / rate + (padded ? 1 : 0));
}

// Raw samples can begin as a frame header does; two frames back to back, of
// one version, layer and rate, are MPEG audio.
bool begins_as_mpeg(const uint8_t* head, size_t size)
{
    if (size < kMpegHeaderSize)
        return false;
    const size_t length = mpeg_frame_length(head);
    if (length == 0 || size < length + kMpegHeaderSize)
        return false;
    const uint8_t* next = head + length;
    return mpeg_frame_length(next) != 0 && next[1] == head[1] && (next[2] & 0x0C) == (head[2] & 0x0C);
}

bool begins_as_gzip(const uint8_t* head, size_t size)
{
    constexpr uint8_t kDeflate = 8;
    constexpr uint8_t kReservedFlags = 0xE0;
    return size >= 4 && head[0] == 0x1F && head[1] == 0x8B && head[2] == kDeflate && (head[3] & kReservedFlags) == 0;
}

// The text after the last '.' of name, in lower case; empty without one.
std::string extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    std::string text = dot ? dot + 1 : "";
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

size_t id3_tag_length(const uint8_t* head, size_t size)
{
    if (size < kId3HeaderSize || !starts_with(head, size, "ID3") || head[3] == 0xFF || head[4] == 0xFF)
        return 0;
    size_t length = 0;
    // The size is "sync-safe": seven bits a byte, the top bit clear.
    for (size_t i = 6; i < kId3HeaderSize; ++i) {
        if (head[i] & 0x80)
            return 0;
        length = length << 7 | head[i];
    }
    return kId3HeaderSize + length + ((head[5] & kId3FooterFlag) ? kId3FooterSize : 0);
}

RecordingKind kind_from_head(const uint8_t* head, size_t size)
{
    if (starts_with(head, size, "RIFF") && starts_with(head, size, "WAVE", kFormTypeAt))
        return RecordingKind::kWav;
    if (starts_with(head, size, "fLaC"))
        return RecordingKind::kFlac;
    if (starts_with(head, size, "FORM") &&
        (starts_with(head, size, "AIFF", kFormTypeAt) || starts_with(head, size, "AIFC", kFormTypeAt)))
        return RecordingKind::kAiff;
    if (starts_with(head, size, "OggS"))
        return RecordingKind::kOgg;
    if (begins_as_csw(head, size))
        return RecordingKind::kCsw;
    if (id3_tag_length(head, size) != 0 || begins_as_mpeg(head, size))
        return RecordingKind::kMp3;
    if (size >= sizeof kUefMagic && std::memcmp(head, kUefMagic, sizeof kUefMagic) == 0)
        return RecordingKind::kUefImage;
    if (begins_as_gzip(head, size))
        return RecordingKind::kGzip;
    // A ZIP archive begins with a file's header, or with its end when it is empty or split.
    if (starts_with(head, size, "PK\3\4") || starts_with(head, size, "PK\5\6") || starts_with(head, size, "PK\7\b"))
        return RecordingKind::kZip;
    return RecordingKind::kUnknown;
}

RecordingKind kind_of_file(const char* name)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
        return RecordingKind::kUnknown;
    FILE* file = std::fopen(name, "rb");
    if (!file)
        return RecordingKind::kUnknown;
    uint8_t head[kKindHeadSize];
    const size_t size = std::fread(head, 1, sizeof head, file);
    RecordingKind kind = kind_from_head(head, size);
    // FLAC encoders may put an ID3 tag before the stream, as MP3 ones do.
    if (const size_t tag = id3_tag_length(head, size)) {
        uint8_t after[kSignatureSize];
        if (file_seek_to(file, static_cast<int64_t>(tag)) && std::fread(after, 1, sizeof after, file) == sizeof after &&
            std::memcmp(after, "fLaC", kSignatureSize) == 0)
            kind = RecordingKind::kFlac;
    }
    std::fclose(file);
    if (kind == RecordingKind::kGzip && is_uef_image(name))
        kind = RecordingKind::kUefImage;
    return kind;
}

RecordingKind kind_from_name(const char* name)
{
    const std::string ext = extension(name);
    if (ext == "wav")
        return RecordingKind::kWav;
    if (ext == "flac")
        return RecordingKind::kFlac;
    if (ext == "aif" || ext == "aiff" || ext == "aifc")
        return RecordingKind::kAiff;
    if (ext == "ogg" || ext == "oga" || ext == "opus")
        return RecordingKind::kOgg;
    if (ext == "mp3")
        return RecordingKind::kMp3;
    if (ext == "voc")
        return RecordingKind::kVoc;
    return RecordingKind::kUnknown;
}

const char* kind_name(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::kWav:
        return "WAV";
    case RecordingKind::kFlac:
        return "FLAC";
    case RecordingKind::kAiff:
        return "AIFF";
    case RecordingKind::kOgg:
        return "Ogg";
    case RecordingKind::kMp3:
        return "MP3";
    case RecordingKind::kVoc:
        return "VOC";
    case RecordingKind::kCsw:
        return "CSW";
    case RecordingKind::kUefImage:
        return "UEF tape image";
    case RecordingKind::kGzip:
        return "gzip";
    case RecordingKind::kZip:
        return "ZIP";
    default:
        return "raw";
    }
}

bool read_through_sndfile(RecordingKind kind)
{
    return kind == RecordingKind::kFlac || kind == RecordingKind::kAiff || kind == RecordingKind::kOgg ||
           kind == RecordingKind::kMp3;
}

const char* not_a_recording(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::kUefImage:
        return "this is a UEF tape image, not a recording (name the image to write with -o, the recording with -i)";
    case RecordingKind::kGzip:
        return "this is a gzip-compressed file, not a recording (unpack it and give the recording with -i)";
    case RecordingKind::kZip:
        return "this is a ZIP archive, not a recording (unpack it and give the recording with -i)";
    default:
        return nullptr;
    }
}
