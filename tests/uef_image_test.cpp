/*
 * Checks the UEF image reader three ways: parse_uef_image on bytes in memory, read_uef_image on a
 * path holding plain or gzip bytes, and read_uef_image on an open FILE stream. Each table row
 * builds bytes, reads them into a fresh UefImage and compares three things: whether the read came
 * through whole, how many chunks were kept, and the problem text. The byte strings share one
 * layout: a 12-byte header whose last two bytes are the minor and major version, then chunks of a
 * 2-byte id, a 4-byte length and the data, all little-endian. The last test damages the gzip form
 * of one three-chunk image in several ways and requires the path and stream readers to agree on
 * chunks and problem text.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"
#include "uef/uef_image.h"

namespace {

// Copies each char as one byte, zero bytes included, so the explicit lengths given to the
// std::string constructors in the cases carry through.
std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The length 12 is needed: without it the constructor would stop at the first zero byte and keep
// only the 9 letters, dropping the zero and the two version bytes (minor 5, major 0, as the
// version test reads them).
const std::string kHeader("UEF File!\0\x05\x00", 12);

// Chunk offsets in the problem texts count from the start of the file. In the row cut after a
// whole chunk, chunk 0x0112 of length 0 takes bytes 12 to 17, so the next chunk, which claims 5
// data bytes but has 1, starts at byte 18; it is dropped and only the first is kept. A length of
// 0x80000000 is reported at its chunk's offset as cut short.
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
    // Bytes 10 and 11, 0x0a and 0x01, are read as minor version 10 and major version 1; then one
    // chunk whose little-endian id bytes give 0x0110, holding 2 bytes.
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
    // Mode wb9 writes a gzip file at zlib's highest compression level; the file is read back so a
    // copy without its 8-byte trailer (CRC and length) can be cut from it.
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
        // The flag is checked on failure too: true for the cut gzip file, false when the file
        // cannot be opened at all.
        EXPECT_EQ(image.compressed, c.compressed);
        if (c.whole) {
            ASSERT_EQ(image.chunks.size(), 1u);
            EXPECT_EQ(image.chunks[0], (UefChunk{0x0112, {0xD0, 0x07}}));
        }
    }
}

// A damaged image gives every chunk that stands whole before the damage,
// whether a file or a stream (standard input) is read, and says where it
// stopped.
TEST(UefImage, ADamagedImageGivesWhatStandsBeforeTheDamage)
{
    TempDir dir;
    const std::vector<UefChunk> chunks = {{0x0110, {0xdc, 0x05}},
                                          {0x0100, std::vector<uint8_t>(3000, 0x5a)},
                                          {0x0112, {0xd0, 0x07}}};
    // The problem texts imply a 12-byte header before the chunks, so the middle chunk starts at
    // byte 20 (12 + 8) and the image is 12 + 8 + 3006 + 8 = 3034 bytes; the last chunk then starts
    // at 3034 - 2 - 6 = 3026. The middle chunk's 3000 bytes are why cutting the plain image at 100
    // lands inside it, leaving one whole chunk.
    const std::vector<uint8_t> plain = uef_bytes(chunks);
    // The stream's second run holds the last chunk alone.
    const size_t last_chunk_at = plain.size() - chunks[2].data.size() - 6;
    size_t second_run = 0;
    // second_run receives the offset in gz where the run holding the last chunk begins; the
    // damaged copies below change or cut gz at that offset.
    const std::vector<uint8_t> gz = gzip_in_two(plain, last_chunk_at, second_run);
    std::vector<uint8_t> bad_block = gz;
    bad_block[second_run] = 0x07;  // the final block, of the type that does not exist
    std::vector<uint8_t> bad_check = gz;
    bad_check[gz.size() - 8] ^= 1;  // the trailer's CRC: every byte inflates, then the check fails
    // The image in two gzip members, the last chunk in the second, as gzip writes files put together.
    size_t ignored = 0;
    // Each half is compressed as its own gzip member and the members are joined, so the reader
    // must go on into the second member to reach the third chunk.
    std::vector<uint8_t> two_members =
        gzip_in_two(std::vector<uint8_t>(plain.begin(), plain.begin() + static_cast<long>(last_chunk_at)), 0, ignored);
    const std::vector<uint8_t> second_member =
        gzip_in_two(std::vector<uint8_t>(plain.begin() + static_cast<long>(last_chunk_at), plain.end()), 0, ignored);
    two_members.insert(two_members.end(), second_member.begin(), second_member.end());
    std::vector<uint8_t> trailing = gz;
    trailing.insert(trailing.end(), 100, 0);
    // Ending the bytes at second_run leaves only the first run, so 2 chunks inflate and the
    // message counts last_chunk_at bytes of the image.
    const std::vector<uint8_t> cut(gz.begin(), gz.begin() + static_cast<long>(second_run));
    std::vector<uint8_t> wave_cut = gzip_in_two(bytes_of("RIFF....WAVE" + std::string(2000, 'x')), 0, ignored);
    wave_cut.resize(wave_cut.size() - 8);  // bytes that are no image say more than where the stream broke off
    const std::string inflated = std::to_string(last_chunk_at);
    const std::string all = std::to_string(plain.size());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t chunks;        // whole chunks read
        std::string problem;  // "" when whole; else its start, then (after "|") its end
    } cases[] = {
        {"gzip, whole", gz, 3, ""},
        {"two gzip members", two_members, 3, ""},
        {"bytes after the stream that begin no member: ignored", trailing, 3, ""},
        {"cut short where the last chunk begins", cut, 2,
         "the compressed stream is cut short: it ends after " + inflated + " bytes of the image|"},
        {"a block of no type where the last chunk begins", bad_block, 2,
         "the compressed stream is damaged before byte |(invalid block type): it stops after " + inflated +
             " bytes of the image"},
        {"a wrong CRC in the trailer", bad_check, 3,
         "the compressed stream is damaged before byte |(incorrect data check): it stops after " + all +
             " bytes of the image"},
        {"plain, cut in the middle chunk", std::vector<uint8_t>(plain.begin(), plain.begin() + 100), 1,
         "the chunk at byte 20 is cut short|"},
        {"gzip cut short in its first bytes", std::vector<uint8_t>(cut.begin(), cut.begin() + 20), 0,
         "the compressed stream is cut short: it ends after |"},
        {"gzip of what is no image, cut short", wave_cut, 0, "not a UEF image|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("t.uef", c.bytes);
        UefImage from_path;
        std::string problem;
        EXPECT_EQ(read_uef_image(path, from_path, problem), c.problem.empty()) << problem;
        EXPECT_EQ(from_path.chunks.size(), c.chunks);
        for (size_t i = 0; i < from_path.chunks.size(); ++i)
            EXPECT_EQ(from_path.chunks[i], chunks[i]);
        if (!c.problem.empty()) {
            // The row's problem splits at the bar into an exact start and a required end, so a
            // varying middle such as the damaged byte's offset goes unchecked. Where the end is
            // empty, as in the plain row, any text ends with it.
            const size_t bar = c.problem.find('|');
            EXPECT_EQ(problem.substr(0, bar), c.problem.substr(0, bar));
            EXPECT_TRUE(problem.ends_with(c.problem.substr(bar + 1))) << problem;
        }

        // The same file read through an open stream must give the same chunks and, word for word,
        // the same problem as the path.
        FILE* in = std::fopen(path.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        UefImage from_stream;
        std::string stream_problem;
        EXPECT_EQ(read_uef_image(in, from_stream, stream_problem), c.problem.empty());
        std::fclose(in);
        EXPECT_EQ(from_stream.chunks, from_path.chunks);
        EXPECT_EQ(stream_problem, problem);
    }
}

}  // namespace
