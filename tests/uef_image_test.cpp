#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "uef/uef_image.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

const std::string kHeader("UEF File!\0\x05\x00", 12);

TEST(UefImage, ParsesChunksAndNamesWhatIsWrong)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
        size_t chunks;        // whole chunks read, also when not whole
        const char* problem;  // when not whole
    } cases[] = {
        {"header alone", kHeader, true, 0, ""},
        {"two chunks",
         kHeader + std::string("\x10\x01\x02\x00\x00\x00\xdc\x05"
                               "\x00\x01\x00\x00\x00\x00",
                               14),
         true, 2, ""},
        {"empty file", "", false, 0, "the file is empty"},
        {"other bytes", "RIFF....WAVE", false, 0, "not a UEF image"},
        {"header cut short", kHeader.substr(0, 11), false, 0, "the header is cut short"},
        {"magic cut short", kHeader.substr(0, 4), false, 0, "the header is cut short"},
        {"chunk header cut short", kHeader + std::string("\x10\x01\x02", 3), false, 0,
         "a chunk header is cut short at byte 12"},
        {"chunk data cut short after a whole one",
         kHeader + std::string("\x12\x01\x00\x00\x00\x00"
                               "\x00\x01\x05\x00\x00\x00\x2a",
                               13),
         false, 1, "the chunk at byte 18 is cut short"},
        {"a length with its top bit set", kHeader + std::string("\x00\x01\x00\x00\x00\x80", 6), false, 0,
         "the chunk at byte 12 is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UefImage image;
        std::string problem;
        EXPECT_EQ(parse_uef_image(bytes_of(c.bytes), image, problem), c.whole);
        EXPECT_EQ(image.chunks.size(), c.chunks);
        if (!c.whole) {
            EXPECT_EQ(problem, c.problem);
        }
    }
}

TEST(UefImage, ReadsChunkContentsAndVersion)
{
    UefImage image;
    std::string problem;
    ASSERT_TRUE(parse_uef_image(bytes_of(std::string("UEF File!\0\x0a\x01"
                                                     "\x10\x01\x02\x00\x00\x00\xdc\x05",
                                                     20)),
                                image, problem));
    EXPECT_EQ(image.minor_version, 10);
    EXPECT_EQ(image.major_version, 1);
    ASSERT_EQ(image.chunks.size(), 1u);
    EXPECT_EQ(image.chunks[0], (UefChunk{0x0110, {0xDC, 0x05}}));
}

TEST(UefImage, ReadsGzipAndPlainFilesAndRefusesACutStream)
{
    TempDir dir;
    const std::vector<uint8_t> image_bytes = bytes_of(kHeader + std::string("\x12\x01\x02\x00\x00\x00\xd0\x07", 8));
    const std::string gz = dir.path("t.uef");
    gzFile out = gzopen(gz.c_str(), "wb9");
    ASSERT_NE(out, nullptr);
    gzwrite(out, image_bytes.data(), static_cast<unsigned>(image_bytes.size()));
    gzclose(out);
    std::vector<uint8_t> compressed = read_file(gz);

    struct Case {
        const char* what;
        std::string path;
        bool whole;
        bool compressed;
    } cases[] = {
        {"gzip", gz, true, true},
        {"plain", dir.write("plain.uef", image_bytes), true, false},
        {"gzip without its trailer",
         dir.write("cut.uef", std::vector<uint8_t>(compressed.begin(), compressed.end() - 8)), false, true},
        {"no such file", dir.path("none.uef"), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UefImage image;
        std::string problem;
        EXPECT_EQ(read_uef_image(c.path, image, problem), c.whole) << problem;
        EXPECT_EQ(image.compressed, c.compressed);
        if (c.whole) {
            ASSERT_EQ(image.chunks.size(), 1u);
            EXPECT_EQ(image.chunks[0], (UefChunk{0x0112, {0xD0, 0x07}}));
        }
    }
}

}  // namespace
