#pragma once
#include <cstdint>

#include <zlib.h>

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

struct UefChunkHeader {
    uint16_t id;
    uint32_t length;
};
// The id and length a chunk header's kUefChunkHeaderSize bytes hold.
UefChunkHeader decode_chunk_header(const uint8_t* bytes);

// One UEF image, written gzip-compressed at level 9 or read (gzip or plain).
// Every operation but close returns true when it FAILED and prints nothing.
class UefFile {
public:
    UefFile() { file = nullptr; }
    ~UefFile() { close(); }
    UefFile(const UefFile&) = delete;
    UefFile& operator=(const UefFile&) = delete;

    // Closes any open image, then creates ("w", header written) or reads ("r", on the first chunk) name.
    bool open(const char* name, const char* mode, int minor, int major);
    // Creates an image on fd, an open descriptor it then owns, header written; true on failure.
    bool open_descriptor(int fd, int minor, int major);
    // Pushes every chunk written so far out to the file, readable as it stands; true on failure.
    bool flush();
    // Appends one chunk; refused when not writing or when the write fails.
    bool write_chunk(uint16_t id, uint32_t length, const void* data);
    // Goes back to the first chunk; true only when not in read mode.
    bool first_chunk();
    // Steps to the next chunk header, round to the first one after the last (wrapped set).
    bool next_chunk();
    // Finishes and closes the image; true when finishing it failed (the image is then incomplete).
    bool close();

    gzFile file;
    uint32_t chunk_length = 0;
    uint32_t bytes_to_next = 0;
    uint16_t chunk_id = 0;
    bool wrapped = false;
    bool read_mode = false;
    // Sticky since the last open for writing: some write did not reach the file.
    bool write_failed = false;
    // The system's reason (errno) for the first write that failed; 0 when none was given.
    int write_errno = 0;

private:
    bool write_header(int minor, int major);
    bool write_bytes(const void* data, uint32_t length);
    void note_failure();
    bool read_chunk_header();
    void skip_forward(uint32_t count);
};
