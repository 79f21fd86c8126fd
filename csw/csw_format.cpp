/*
 * Reads and writes the CSW header at the fixed offsets of csw_format.h. begins_as_csw checks the
 * signature and the terminator byte after it. parse_csw_header fills a CswHeader for versions 1
 * and 2 and returns an empty string on success or a message naming the problem. csw_header_bytes
 * always builds a version 2 header, and is_csw_file applies the signature check to the first bytes
 * of a file on disk.
 */
#include "csw/csw_format.h"

#include <cstdio>
#include <cstring>

namespace {
uint32_t little_endian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    // Bytes are taken from last to first, each shifting the value up 8 bits: the bytes 0x44, 0xAC
    // with bytes 2 give 0xAC44, that is 44100.
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void put_little_endian(uint8_t* p, uint32_t value, int bytes)
{
    // The low byte goes first: 44100 over 4 bytes is written 0x44, 0xAC, 0x00, 0x00.
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

bool begins_as_csw(const uint8_t* head, size_t size)
{
    // A head shorter than kCswSignatureSize is refused before any byte is compared.
    return size >= kCswSignatureSize && std::memcmp(head, kCswSignature, sizeof kCswSignature) == 0 &&
           head[sizeof kCswSignature] == kCswTerminator;
}

std::string parse_csw_header(const uint8_t* bytes, size_t size, CswHeader& header)
{
    if (!begins_as_csw(bytes, size))
        return "not a CSW file";
    // The minor byte must be present before the version is read; the full length is checked only
    // after the version is accepted.
    if (size <= kCswMinorAt)
        return "CSW file's header is cut short";
    header.major = bytes[kCswMajorAt];
    header.minor = bytes[kCswMinorAt];
    if (header.major != 1 && header.major != 2)
        return "CSW file of version " + std::to_string(header.major) + "." + std::to_string(header.minor) +
               ", which is not read (versions 1 and 2 are)";
    if (size < header.size())
        return "CSW file's header is cut short";
    if (header.major == 1) {
        header.rate = little_endian(bytes + kCswRateAt, 2);
        // Version 1 carries no pulse count or extension, so both are set to zero for callers.
        header.pulses = 0;
        header.compression = bytes[kCswV1CompressionAt];
        header.initial_high = (bytes[kCswV1FlagsAt] & kCswFlagInitialHigh) != 0;
        header.extension_length = 0;
        // Version 1 knew RLE alone.
        if (header.compression != kCswCompressionRle)
            return "CSW file of version 1 with compression " + std::to_string(header.compression) +
                   ", which is not read (only 1, RLE, is)";
    } else {
        header.rate = little_endian(bytes + kCswRateAt, 4);
        header.pulses = little_endian(bytes + kCswV2PulsesAt, 4);
        header.compression = bytes[kCswV2CompressionAt];
        header.initial_high = (bytes[kCswV2FlagsAt] & kCswFlagInitialHigh) != 0;
        // The extension's length is read here, but its bytes are not parsed.
        header.extension_length = bytes[kCswV2ExtensionLengthAt];
        if (header.compression != kCswCompressionRle && header.compression != kCswCompressionZrle)
            return "CSW file with compression " + std::to_string(header.compression) +
                   ", which is not read (1, RLE, and 2, Z-RLE, are)";
    }
    return "";
}

std::vector<uint8_t> csw_header_bytes(const CswHeader& header, const char* encoder)
{
    // The buffer starts as all zeros, so every field not set below, and the encoder's padding, is
    // NUL.
    std::vector<uint8_t> bytes(kCswV2HeaderSize, 0);
    std::memcpy(bytes.data(), kCswSignature, sizeof kCswSignature);
    bytes[sizeof kCswSignature] = kCswTerminator;
    bytes[kCswMajorAt] = 2;
    bytes[kCswMinorAt] = 0;
    put_little_endian(&bytes[kCswRateAt], header.rate, 4);
    put_little_endian(&bytes[kCswV2PulsesAt], header.pulses, 4);
    bytes[kCswV2CompressionAt] = header.compression;
    bytes[kCswV2FlagsAt] = header.initial_high ? kCswFlagInitialHigh : 0;
    // No extension is written, so the header is exactly kCswV2HeaderSize bytes.
    bytes[kCswV2ExtensionLengthAt] = 0;
    // The name is cut to its field, and padded with NULs.
    const size_t length = std::strlen(encoder);
    // An encoder name as long as the field or longer fills it with no terminating NUL; a shorter
    // one, such as "abc", leaves the rest NUL.
    std::memcpy(&bytes[kCswV2EncoderAt], encoder, length < kCswEncoderSize ? length : kCswEncoderSize);
    return bytes;
}

bool is_csw_file(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t head[kCswSignatureSize];
    // A file shorter than the signature yields a smaller size, which begins_as_csw refuses; a file
    // that cannot be opened gives false above.
    const size_t size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return begins_as_csw(head, size);
}
