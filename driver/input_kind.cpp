#include "driver/input_kind.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sources/raw_file_source.h"
#include "sources/soundcard_source.h"
#include "sources/voc_file_source.h"
#include "sources/wav_file_source.h"

namespace {
// A WAV file's first twelve bytes: "RIFF", its size, "WAVE".
constexpr size_t kRiffHeaderSize = 12;

// The text after the last '.' of name, in lower case; empty without one.
std::string extension(const char* name)
{
    const char* dot = std::strrchr(name, '.');
    std::string text = dot ? dot + 1 : "";
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only a regular file is looked into: a FIFO's first bytes would be lost to the source.
bool begins_as_wav(const char* name)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec))
        return false;
    FILE* file = std::fopen(name, "rb");
    if (!file)
        return false;
    char header[kRiffHeaderSize];
    const bool wav = std::fread(header, 1, sizeof header, file) == sizeof header &&
                     std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
    std::fclose(file);
    return wav;
}
}  // namespace

InputKind input_kind(const char* name)
{
    const std::string ext = extension(name);
    if (ext == "voc")
        return InputKind::kVoc;
    if (ext == "wav" || begins_as_wav(name))
        return InputKind::kWav;
    return InputKind::kRaw;
}

std::unique_ptr<SoundSource> make_source(const char* name, const Settings& settings)
{
    if (!name)
        return std::make_unique<SoundcardSource>(settings.device_name);
    switch (input_kind(name)) {
    case InputKind::kVoc:
        return std::make_unique<VocFileSource>();
    case InputKind::kWav:
        return std::make_unique<WavFileSource>(settings.channel);
    default:
        return std::make_unique<RawFileSource>(settings.raw_rate, settings.raw_signed);
    }
}
