#pragma once
#include <cstdint>

#include <zlib.h>

#include "platform/failure.h"

// The UEF container: "UEF File!", a NUL, minor and major version bytes, then
// chunks of a 16-bit id, a 32-bit length (both little-endian) and the data.
constexpr char kUefMagic[10] = {'U', 'E', 'F', ' ', 'F', 'i', 'l', 'e', '!', '\0'};
constexpr uint32_t kUefHeaderSize = sizeof(kUefMagic) + 2;
constexpr uint32_t kUefChunkHeaderSize = 6;

// The UEF version of the images the conversion writes: 0.5.
constexpr int kImageMinorVersion = 5;
constexpr int kImageMajorVersion = 0;

// UEF chunk ids the conversion writes.
constexpr uint16_t kChunkOrigin = 0x0000;
constexpr uint16_t kChunkData = 0x0100;
constexpr uint16_t kChunkCarrier = 0x0110;
constexpr uint16_t kChunkGap = 0x0112;
constexpr uint16_t kChunkBaudRate = 0x0117;  // the rate the data chunks after it play at

struct UefChunkHeader {
    uint16_t id;
    uint32_t length;
};
// The id and length a chunk header's kUefChunkHeaderSize bytes hold.
UefChunkHeader decode_chunk_header(const uint8_t* bytes);

// One UEF image, written gzip-compressed at level 9 or read (gzip or plain).
// Every operation returns true on success and prints nothing; a write that
// fails keeps its failure, with the system's reason read where it failed.
class UefFile {
public:
    UefFile() { file = nullptr; }
    ~UefFile() { close(); }
    UefFile(const UefFile&) = delete;
    UefFile& operator=(const UefFile&) = delete;

    // Closes any open image, then creates ("w", header written) or reads ("r", on the first chunk) name.
    bool open(const char* name, const char* mode, int minor, int major);
    // Creates an image on fd, an open descriptor it then owns, header written.
    bool open_descriptor(int fd, int minor, int major);
    // Pushes every chunk written so far out to the file, readable as it stands.
    bool flush();
    // Appends one chunk; false when not writing or when the write fails.
    bool write_chunk(uint16_t id, uint32_t length, const void* data);
    // Goes back to the first chunk; false when not in read mode.
    bool first_chunk();
    // Steps to the next chunk header, round to the first one after the last (wrapped set).
    bool next_chunk();
    // Finishes and closes the image; false when finishing it failed (the image is then incomplete).
    bool close();
    // True once some write since the last open for writing did not reach the file.
    bool write_failed() const { return static_cast<bool>(write_failure); }
    // The first write that failed since the last open for writing, with the system's reason.
    const Failure& failure() const { return write_failure; }

    gzFile file;
    uint32_t chunk_length = 0;
    uint32_t bytes_to_next = 0;
    uint16_t chunk_id = 0;
    bool wrapped = false;
    bool read_mode = false;

private:
    // Notes the first failed write, with errno as the failing call left it.
    void note_write_failure();
    Failure write_failure;  // sticky until the next open for writing

    bool write_header(int minor, int major);
    bool write_bytes(const void* data, uint32_t length);
    bool read_chunk_header();
    void skip_forward(uint32_t count);
};
