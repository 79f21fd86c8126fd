/*
 * Tests UefFile as a writer and a reader. Written images are compared byte for byte after
 * decompression and checked for the gzip magic. The reader is driven through open, next_chunk and
 * first_chunk on images built here, both gzip and plain, including headers it must refuse and
 * images cut short. Each test works in its own TempDir and reuses one file name across its cases.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/temp_dir.h"
#include "uef/uef_file.h"

namespace {

// The 12-byte header written for minor 5, major 0: the magic text, its closing zero, then the
// minor and the major version, one byte each.
const std::vector<uint8_t> kHeader05 = {'U', 'E', 'F', ' ', 'F', 'i', 'l', 'e', '!', 0x00, 0x05, 0x00};

// Joins byte pieces in order, for images written out by hand.
std::vector<uint8_t> concat(std::vector<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(UefWrite, ExactBytes)
{
    TempDir dir;
    // Each case gives the version to open with, the chunks to write and the whole decompressed
    // file expected; a version above 255 keeps only its low byte, so 0x105 becomes 05 and 0x203
    // becomes 03.
    struct Case {
        const char* what;
        int minor, major;
        std::vector<std::pair<uint16_t, std::vector<uint8_t>>> chunks;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"header alone", 5, 0, {}, kHeader05},
        {"empty chunk is six bytes", 5, 0, {{0x0100, {}}}, concat({kHeader05, {0x00, 0x01, 0, 0, 0, 0}})},
        {"id and length low byte first",
         5,
         0,
         {{0x0112, {0xD0, 0x07}}},
         concat({kHeader05, {0x12, 0x01, 0x02, 0x00, 0x00, 0x00, 0xD0, 0x07}})},
        {"versions above 255 by their low byte",
         0x105,
         0x203,
         {},
         {'U', 'E', 'F', ' ', 'F', 'i', 'l', 'e', '!', 0x00, 0x05, 0x03}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case opens the same path with "w", overwriting the previous case's image.
        const std::string path = dir.path("t.uef");
        UefFile uef;
        ASSERT_TRUE(uef.open(path.c_str(), "w", c.minor, c.major));
        for (const auto& [id, data] : c.chunks)
            EXPECT_TRUE(uef.write_chunk(id, static_cast<uint32_t>(data.size()), data.data()));
        EXPECT_TRUE(uef.close());
        // decompressed reads the gzip stream back, so the comparison is on the image's own bytes.
        EXPECT_EQ(decompressed(path), c.expected);
        // Really compressed: a gzip stream, not the plain bytes.
        const std::vector<uint8_t> raw = read_file(path);
        ASSERT_GE(raw.size(), 2u);
        // 0x1F 0x8B are the two bytes that open a gzip stream.
        EXPECT_EQ(raw[0], 0x1F);
        EXPECT_EQ(raw[1], 0x8B);
    }
}

TEST(UefWrite, RefusedWhenNotWriting)
{
    TempDir dir;
    const uint8_t byte = 1;
    UefFile uef;
    // A default-constructed UefFile has nothing open, so write_chunk refuses.
    EXPECT_FALSE(uef.write_chunk(1, 1, &byte)) << "closed object";
    UefFile writer;
    ASSERT_TRUE(writer.open(dir.path("a.uef").c_str(), "w", 5, 0));
    writer.close();
    UefFile reader;
    ASSERT_TRUE(reader.open(dir.path("a.uef").c_str(), "r", 5, 0));
    EXPECT_FALSE(reader.write_chunk(1, 1, &byte)) << "opened for reading";
    reader.close();
    // The refused write left the file exactly as the writer closed it: the header alone.
    EXPECT_EQ(decompressed(dir.path("a.uef")), kHeader05);
}

TEST(UefWrite, BadModeClosesWhatWasOpen)
{
    TempDir dir;
    // These three modes are refused.
    for (const char* mode : {"a", "wb", ""}) {
        SCOPED_TRACE(mode);
        const std::string path = dir.path("m.uef");
        UefFile uef;
        ASSERT_TRUE(uef.open(path.c_str(), "w", 5, 0));
        // Opening with a bad mode first closes the image already open, so file is null afterwards
        // and the earlier image is finished.
        EXPECT_FALSE(uef.open(path.c_str(), mode, 5, 0));
        EXPECT_EQ(uef.file, nullptr);
        // The earlier image was finished, not abandoned.
        EXPECT_EQ(decompressed(path), kHeader05);
    }
}

TEST(UefWrite, CloseTwiceIsHarmless)
{
    TempDir dir;
    UefFile uef;
    ASSERT_TRUE(uef.open(dir.path("c.uef").c_str(), "w", 5, 0));
    EXPECT_TRUE(uef.close());
    // A second close on an already closed object still reports success.
    EXPECT_TRUE(uef.close());
}

TEST(UefWrite, FailuresAreReported)
{
    TempDir dir;
    UefFile uef;
    EXPECT_FALSE(uef.open(dir.path("no/such/folder/x.uef").c_str(), "w", 5, 0)) << "folder missing";
    // failure() keeps the errno of the failed open: a missing folder gives ENOENT.
    EXPECT_EQ(uef.failure().error_number, ENOENT) << "the reason, read where the open failed";
    // dir.path("") names the folder itself, which cannot be opened as a file to write.
    EXPECT_FALSE(uef.open(dir.path("").c_str(), "w", 5, 0)) << "a folder, not a file";
    if (!file_exists("/dev/full"))
        return;  // no full device on this system
    // A full disk shows when the stream is written out: at the latest on close.
    ASSERT_TRUE(uef.open("/dev/full", "w", 5, 0));
    // Four chunks of 1 MiB; the failure is looked for at close, where whatever is still buffered
    // is flushed.
    std::vector<uint8_t> big(1 << 20, 0x55);
    for (int i = 0; i < 4; ++i)
        uef.write_chunk(0x0100, static_cast<uint32_t>(big.size()), big.data());
    EXPECT_FALSE(uef.close());
    // The failure stays recorded after close, so its cause can still be read.
    EXPECT_TRUE(uef.write_failed());
    EXPECT_EQ(uef.failure().error_number, ENOSPC) << "the reason of the write that failed";
}

// Writes chunks with ids 1, 2, 3 (lengths 0, 3, 1) into a gzip or a plain image.
std::string three_chunk_image(const TempDir& dir, bool compressed)
{
    const std::vector<uint8_t> bytes = concat({kHeader05,
                                               {0x01, 0x00, 0, 0, 0, 0},           // A: id 1, empty
                                               {0x02, 0x00, 3, 0, 0, 0, 9, 9, 9},  // B: id 2, 3 bytes
                                               {0x03, 0x01, 1, 0, 0, 0, 7}});      // C: id 0x103, 1 byte
    if (!compressed)
        return dir.write("plain.uef", bytes);
    const std::string path = dir.path("gz.uef");
    // Compression level 9; the contents match the plain image, so the walk must be the same either
    // way.
    gzFile out = gzopen(path.c_str(), "wb9");
    gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(out);
    return path;
}

TEST(UefRead, WalksRoundAndRound)
{
    TempDir dir;
    for (bool compressed : {true, false}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        UefFile uef;
        ASSERT_TRUE(uef.open(three_chunk_image(dir, compressed).c_str(), "r", 5, 0));
        // open already stands on the first chunk (id 1). Each next_chunk moves on, and after the
        // last chunk it wraps back to the first and sets wrapped: 2, 0x103, then 1 with wrapped,
        // twice round.
        struct Step {
            uint16_t id;
            uint32_t length;
            bool wrapped;
        } steps[] = {{2, 3, false}, {0x103, 1, false}, {1, 0, true}, {2, 3, false}, {0x103, 1, false}, {1, 0, true}};
        EXPECT_EQ(uef.chunk_id, 1);
        EXPECT_FALSE(uef.wrapped);
        for (const Step& s : steps) {
            EXPECT_TRUE(uef.next_chunk());
            EXPECT_EQ(uef.chunk_id, s.id);
            EXPECT_EQ(uef.chunk_length, s.length);
            EXPECT_EQ(uef.wrapped, s.wrapped);
        }
        // first_chunk returns to the start from anywhere in the walk.
        EXPECT_TRUE(uef.first_chunk());
        EXPECT_EQ(uef.chunk_id, 1);
        uef.close();
    }
}

TEST(UefRead, RefusesBadHeadersAndNewerVersions)
{
    TempDir dir;
    // Builds a 12-byte header with a chosen tenth byte and version, to probe each check on its
    // own.
    auto header = [](uint8_t tenth, uint8_t minor, uint8_t major) {
        return std::vector<uint8_t>{'U', 'E', 'F', ' ', 'F', 'i', 'l', 'e', '!', tenth, minor, major};
    };
    // The cases show that minor and major are each compared on their own: 0.9 is refused against
    // 1.5 even though its major is lower.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int minor, major;
        bool refused;
    } cases[] = {
        {"version 0.5", header(0, 5, 0), 5, 0, false},
        {"version 0.0", header(0, 0, 0), 5, 0, false},
        {"minor above", header(0, 6, 0), 5, 0, true},
        {"major above", header(0, 0, 1), 5, 0, true},
        {"0.9 against 1.5: minor alone refuses", header(0, 9, 0), 5, 1, true},
        {"1.3 against 1.5", header(0, 3, 1), 5, 1, false},
        {"tenth byte not zero", header('x', 5, 0), 5, 0, true},
        {"cut inside the header", {'U', 'E', 'F', ' ', 'F'}, 5, 0, true},
        {"empty file", {}, 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UefFile uef;
        // Every case rewrites h.uef; a refused open must return false and leave file null.
        EXPECT_EQ(uef.open(dir.write("h.uef", c.bytes).c_str(), "r", c.minor, c.major), !c.refused);
        EXPECT_EQ(uef.file == nullptr, c.refused);
        // read_mode is set after an "r" open whether or not the header was accepted.
        EXPECT_TRUE(uef.read_mode);
    }
}

TEST(UefRead, ShortImagesEndTheWalk)
{
    TempDir dir;
    // A walk that reaches the end inside a chunk goes back to the first chunk, which works when at
    // least one chunk header was whole. With none, next_chunk fails and leaves id and length 0. A
    // whole header whose data is cut short still serves as the first chunk (0x100, length 9, one
    // byte).
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool next_fails;
        uint16_t id;
    } cases[] = {
        {"no chunks at all", kHeader05, true, 0},
        {"a chunk header cut short", concat({kHeader05, {0x10, 0x01, 2}}), true, 0},
        {"a whole chunk, then a header cut short: back to the first",
         concat({kHeader05, {0x10, 0x01, 2, 0, 0, 0, 0xDC, 5}, {0x12, 0x01, 2}}), false, 0x110},
        {"data cut short: back to the first", concat({kHeader05, {0x00, 0x01, 9, 0, 0, 0, 1}}), false, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UefFile uef;
        ASSERT_TRUE(uef.open(dir.write("s.uef", c.bytes).c_str(), "r", 5, 0));
        EXPECT_EQ(uef.next_chunk(), !c.next_fails);
        EXPECT_EQ(uef.chunk_id, c.id);
        if (c.next_fails) {
            EXPECT_EQ(uef.chunk_length, 0u);
        }
        uef.close();
    }
}

TEST(UefRead, FirstChunkNeedsReadMode)
{
    UefFile uef;
    // With nothing opened there is no chunk to go to, so both calls report false.
    EXPECT_FALSE(uef.first_chunk());
    EXPECT_FALSE(uef.next_chunk());
}

}  // namespace
