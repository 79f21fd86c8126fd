#include "uef/uef_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

UefChunkHeader decode_chunk_header(const uint8_t* bytes)
{
    return {static_cast<uint16_t>(bytes[0] | bytes[1] << 8),
            static_cast<uint32_t>(bytes[2]) | static_cast<uint32_t>(bytes[3]) << 8 |
                static_cast<uint32_t>(bytes[4]) << 16 | static_cast<uint32_t>(bytes[5]) << 24};
}

bool UefFile::open(const char* name, const char* mode, int minor, int major)
{
    close();
    const bool want_read = std::strcmp(mode, "r") == 0;
    if (!want_read && std::strcmp(mode, "w") != 0)
        return true;

    read_mode = want_read;
    if (!want_read) {
        file = gzopen(name, "wb9");
        return write_header(minor, major);
    }

    file = gzopen(name, "rb");
    if (!file)
        return true;
    uint8_t header[kUefHeaderSize];
    // A header cut short is refused rather than compared with bytes never read.
    const bool refused = gzread(file, header, kUefHeaderSize) != static_cast<int>(kUefHeaderSize) ||
                         std::memcmp(header, kUefMagic, sizeof kUefMagic) != 0 ||
                         header[11] > static_cast<uint8_t>(major) || header[10] > static_cast<uint8_t>(minor);
    if (refused) {
        gzclose(file);
        file = nullptr;
        return true;
    }
    first_chunk();
    return false;
}

bool UefFile::open_descriptor(int fd, int minor, int major)
{
    close();
    read_mode = false;
    file = gzdopen(fd, "wb9");
    return write_header(minor, major);
}

bool UefFile::write_header(int minor, int major)
{
    write_failed = false;
    write_errno = 0;
    if (!file)
        return true;
    const uint8_t version[2] = {static_cast<uint8_t>(minor), static_cast<uint8_t>(major)};
    write_bytes(kUefMagic, sizeof kUefMagic);
    write_bytes(version, sizeof version);
    return write_failed;
}

bool UefFile::flush()
{
    if (read_mode || !file)
        return true;
    // A sync flush ends the compressed data so far on a byte boundary: a reader
    // gets every chunk before it even if the stream never ends properly.
    if (!write_failed && gzflush(file, Z_SYNC_FLUSH) != Z_OK)
        note_failure();
    return write_failed;
}

void UefFile::note_failure()
{
    write_failed = true;
    write_errno = errno;
}

bool UefFile::write_bytes(const void* data, uint32_t length)
{
    // gzfwrite counts in size_t: a chunk past 2 GiB goes in one call.
    if (!write_failed && length > 0 && gzfwrite(data, 1, length, file) != length)
        note_failure();
    return write_failed;
}

bool UefFile::write_chunk(uint16_t id, uint32_t length, const void* data)
{
    if (read_mode || !file)
        return true;
    chunk_id = id;
    chunk_length = length;
    const uint8_t header[kUefChunkHeaderSize] = {static_cast<uint8_t>(id),
                                                 static_cast<uint8_t>(id >> 8),
                                                 static_cast<uint8_t>(length),
                                                 static_cast<uint8_t>(length >> 8),
                                                 static_cast<uint8_t>(length >> 16),
                                                 static_cast<uint8_t>(length >> 24)};
    write_bytes(header, sizeof header);
    write_bytes(data, length);
    return write_failed;
}

bool UefFile::first_chunk()
{
    if (!read_mode)
        return true;
    if (file)
        gzseek(file, kUefHeaderSize, SEEK_SET);
    bytes_to_next = 0;
    next_chunk();
    return false;
}

void UefFile::skip_forward(uint32_t count)
{
    // z_off_t is 32-bit on 64-bit Windows: a length past its range goes in parts.
    constexpr uint32_t kMaxPart = INT32_MAX;
    for (uint32_t part; count > 0; count -= part) {
        part = count < kMaxPart ? count : kMaxPart;
        if (gzseek(file, static_cast<z_off_t>(part), SEEK_CUR) < 0)
            return;
    }
}

bool UefFile::read_chunk_header()
{
    uint8_t h[kUefChunkHeaderSize];
    if (gzread(file, h, sizeof h) != static_cast<int>(sizeof h))
        return false;
    const UefChunkHeader header = decode_chunk_header(h);
    chunk_id = header.id;
    chunk_length = header.length;
    return true;
}

bool UefFile::next_chunk()
{
    wrapped = false;
    if (!file || !read_mode)
        return true;
    skip_forward(bytes_to_next);
    // A chunk header cut short by the end of the image counts as the end of
    // the image, so the walk goes round to the first chunk.
    if (!read_chunk_header()) {
        wrapped = true;
        gzclearerr(file);
        gzseek(file, kUefHeaderSize, SEEK_SET);
        if (!read_chunk_header()) {
            // Not one whole chunk in the image: there is nothing to stand on.
            chunk_id = 0;
            chunk_length = 0;
            bytes_to_next = 0;
            return true;
        }
    }
    bytes_to_next = chunk_length;
    return false;
}

bool UefFile::close()
{
    if (!file)
        return false;
    const bool failed = gzclose(file) != Z_OK;
    file = nullptr;
    if (read_mode)
        return false;
    if (failed && !write_failed)
        note_failure();
    return write_failed;
}
