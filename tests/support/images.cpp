/*
 * Reads images through the library for tests, reporting problems as non-fatal expectations and
 * returning whatever was read so the test carries on. It also builds gzip streams split into two
 * deflate runs for damage tests, writes plain image bytes, and prints chunk lists for failure
 * messages.
 */
#include "tests/support/images.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <sstream>

#include "tests/support/image_shape.h"
#include "tests/support/program_run.h"
#include "uef/uef_file.h"

std::vector<UefChunk> image_chunks(const std::string& path)
{
    UefImage image;
    std::string problem;
    // EXPECT lets the test continue, so on a failed read the caller gets whatever chunks image
    // holds.
    EXPECT_TRUE(read_uef_image(path, image, problem)) << path << ": " << problem;
    return image.chunks;
}

std::vector<UefChunk> checked_image(const std::string& path)
{
    UefImage image;
    std::string problem;
    EXPECT_TRUE(read_uef_image(path, image, problem)) << problem;
    EXPECT_TRUE(image.compressed) << "not a gzip stream";
    const char* fault = written_image_fault(image);
    EXPECT_EQ(fault, nullptr) << fault;
    // The system's gzip is asked as well, so the stream is judged by a second reader besides the
    // library's.
    EXPECT_TRUE(system_gzip_accepts(path)) << "gzip does not accept it";
    return image.chunks;
}

std::vector<std::vector<uint8_t>> image_blocks(const std::string& path)
{
    return image_tape_blocks(image_chunks(path));
}

std::vector<uint8_t> decompressed(const std::string& path)
{
    std::vector<uint8_t> bytes;
    bool compressed = false;
    EXPECT_TRUE(read_image_bytes(path, bytes, compressed)) << path << ": damaged or cut short";
    return bytes;
}

std::vector<uint8_t> gzip_in_two(const std::vector<uint8_t>& bytes, size_t split, size_t& second_run)
{
    z_stream z{};
    // Window bits of 15 + 16 make zlib write a gzip header and trailer; 9 is the compression level
    // and 8 the memory level.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the whole input; the extra 64 bytes give headroom for the flush between
    // the two runs.
    std::vector<uint8_t> out(deflateBound(&z, bytes.size()) + 64);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A full flush ends on a byte boundary: the next deflate block starts at a byte of its own.
    z.avail_in = static_cast<uInt>(split);
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    // After the full flush, total_out is the offset where the second run's first deflate block
    // starts.
    second_run = z.total_out;
    // next_in has already moved past the first split bytes, so only the rest is given; split must
    // not exceed bytes.size().
    z.avail_in = static_cast<uInt>(bytes.size() - split);
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<uint8_t> uef_bytes(const std::vector<UefChunk>& chunks)
{
    // The magic comes first, then minor version 5 and major version 0. Each chunk follows as a
    // two-byte id and a four-byte length, both low byte first, and then its data.
    std::vector<uint8_t> bytes(kUefMagic, kUefMagic + sizeof kUefMagic);
    bytes.insert(bytes.end(), {5, 0});
    for (const UefChunk& c : chunks) {
        const uint32_t length = static_cast<uint32_t>(c.data.size());
        bytes.insert(bytes.end(), {static_cast<uint8_t>(c.id), static_cast<uint8_t>(c.id >> 8),
                                   static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)});
        bytes.insert(bytes.end(), c.data.begin(), c.data.end());
    }
    return bytes;
}

std::string describe(const std::vector<UefChunk>& chunks)
{
    std::ostringstream out;
    for (const UefChunk& c : chunks) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", c.id);
        out << id << "[" << c.data.size() << "]";
        // Only chunks of up to two bytes show their contents: id 0x1234 holding 2c 01 prints as
        // 1234[2] 2c 01.
        if (c.data.size() <= 2) {
            for (uint8_t b : c.data) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", b);
                out << hex;
            }
        }
        out << "\n";
    }
    return out.str();
}
