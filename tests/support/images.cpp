#include "tests/support/images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "tape/image_content.h"

std::vector<UefChunk> image_chunks(const std::string& path)
{
    UefImage image;
    std::string problem;
    EXPECT_TRUE(read_uef_image(path, image, problem)) << path << ": " << problem;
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

std::string describe(const std::vector<UefChunk>& chunks)
{
    std::ostringstream out;
    for (const UefChunk& c : chunks) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", c.id);
        out << id << "[" << c.data.size() << "]";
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
