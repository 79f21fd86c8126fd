#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The Compressed Square Wave file: the signal as a run of pulses, each the
// length in samples of one half cycle, the level turning over at every
// pulse. Version 1: the signature, 0x1A, major 1, minor, a 16-bit rate,
// compression (RLE only), flags and three reserved bytes. Version 2: the
// signature, 0x1A, major 2, minor, a 32-bit rate, the number of pulses,
// compression (RLE or Z-RLE), flags, the length of a header extension and
// the name of the program that wrote it, then the extension. RLE: a pulse
// is a byte of its length, or 0 and then its length as 32 bits. Z-RLE: that
// stream, zlib-compressed. Numbers are little-endian.
constexpr char kCswSignature[22] = {'C', 'o', 'm', 'p', 'r', 'e', 's', 's', 'e', 'd', ' ',
                                    'S', 'q', 'u', 'a', 'r', 'e', ' ', 'W', 'a', 'v', 'e'};
constexpr uint8_t kCswTerminator = 0x1A;
// The bytes a CSW file is known by: the signature and its terminator.
constexpr size_t kCswSignatureSize = sizeof kCswSignature + 1;

constexpr size_t kCswV1HeaderSize = 0x20;
constexpr size_t kCswV2HeaderSize = 0x34;
constexpr size_t kCswMajorAt = 0x17;
constexpr size_t kCswMinorAt = 0x18;
constexpr size_t kCswRateAt = 0x19;
// Version 1's fields after the rate.
constexpr size_t kCswV1CompressionAt = 0x1B;
constexpr size_t kCswV1FlagsAt = 0x1C;
// Version 2's.
constexpr size_t kCswV2PulsesAt = 0x1D;
constexpr size_t kCswV2CompressionAt = 0x21;
constexpr size_t kCswV2FlagsAt = 0x22;
constexpr size_t kCswV2ExtensionLengthAt = 0x23;
constexpr size_t kCswV2EncoderAt = 0x24;
constexpr size_t kCswEncoderSize = 16;

constexpr uint8_t kCswCompressionRle = 1;
constexpr uint8_t kCswCompressionZrle = 2;
constexpr uint8_t kCswFlagInitialHigh = 0x01;

// A pulse byte of 0 says that the pulse's length follows as 32 bits.
constexpr uint8_t kCswLongPulse = 0;
constexpr size_t kCswLongPulseSize = 5;

// What a CSW header says.
struct CswHeader {
    uint8_t major = 2;
    uint8_t minor = 0;
    uint32_t rate = 0;    // samples per second the pulses are counted in
    uint32_t pulses = 0;  // version 2: how many there are; 0: not counted (a file written where it could not go back)
    uint8_t compression = kCswCompressionZrle;
    bool initial_high = false;    // the first pulse is at the high level
    size_t extension_length = 0;  // version 2: bytes of header extension after the header
    // The header's own bytes, without the extension.
    size_t size() const { return major == 1 ? kCswV1HeaderSize : kCswV2HeaderSize; }
};

// True when the first size bytes of a file are a CSW file's signature.
bool begins_as_csw(const uint8_t* head, size_t size);
// Reads the header at the start of bytes (size of them, its extension not
// needed): empty when it is one the reader takes, otherwise why not, for an
// error line.
std::string parse_csw_header(const uint8_t* bytes, size_t size, CswHeader& header);
// The bytes of a version 2 header, encoder as the name of the program that wrote it.
std::vector<uint8_t> csw_header_bytes(const CswHeader& header, const char* encoder);
// True when path holds a CSW file, judged by its signature.
bool is_csw_file(const std::string& path);
