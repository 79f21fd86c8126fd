// The chunk lister, run as users and scripts run it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/block_bytes.h"
#include "tests/support/files.h"
#include "tests/support/images.h"
#include "tests/support/program_run.h"
#include "tests/support/tape_maker.h"
#include "tests/support/temp_dir.h"

namespace {

ProgramRun list(const std::vector<std::string>& args)
{
    // Runs the lister program found at the path that CASSORA_CHUNKS holds.
    return run_program(CASSORA_CHUNKS, args);
}

class ChunkLister : public ::testing::Test {
protected:
    // Each test gets a fresh directory with the small tape's raw samples converted into t.uef by
    // cassora, so every listing starts from the same image.
    void SetUp() override
    {
        const ProgramRun run = run_cassora({"-i", dir.write("t.raw", small_tape().raw()), "-o", image});
        // Standard error is shown on failure, since every check below needs this image.
        ASSERT_EQ(run.exit_code, 0) << run.err;
    }

    TempDir dir;
    // dir is declared first, so it is built before image is initialised from it.
    const std::string image = dir.path("t.uef");
};

TEST_F(ChunkLister, ListsAConvertedTapeInWords)
{
    const ProgramRun run = list({image});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // One line for the image, then one per chunk: the id in four hex digits, the length
    // right-aligned in six columns, two spaces and the words.
    EXPECT_EQ(run.out, image +
                           ": UEF 0.5, gzip-compressed, 15 chunks\n"
                           "0000     13  origin Cassora 0.3a\n"
                           "0110      2  carrier tone 1500\n"
                           "0100      1  dummy byte dc\n"
                           "0110      2  carrier tone 1500\n"
                           "0100    284  block FAULT 00, 256 data bytes\n"
                           "0110      2  carrier tone 600\n"
                           "0100     72  block FAULT 01, 44 data bytes, last of its file\n"
                           "0110      2  carrier tone 2000\n"
                           "0112      2  gap 2000\n"
                           "0110      2  carrier tone 1500\n"
                           "0100      1  dummy byte dc\n"
                           "0110      2  carrier tone 1500\n"
                           "0100     30  block NEXT 00, 3 data bytes, last of its file\n"
                           "0110      2  carrier tone 1500\n"
                           "0112      2  gap 1500\n");
}

TEST_F(ChunkLister, ForScriptsEveryByteInHexadecimal)
{
    const ProgramRun run = list({"-x", image});
    EXPECT_EQ(run.exit_code, 0);
    const std::vector<std::string> lines = split_lines(run.out);
    // -x prints no line for the image itself, so 15 chunks give exactly 15 lines.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "0000 13 436173736f726120302e336100");
    EXPECT_EQ(lines[1], "0110 2 dc05");
    EXPECT_EQ(lines[2], "0100 1 dc");
    const std::vector<synth::Block> blocks = small_tape().blocks;
    std::string hex;
    for (uint8_t b : blocks[2].bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(lines[12], "0100 " + std::to_string(blocks[2].bytes.size()) + " " + hex);
}

// True when text is pattern, where each '#' in pattern stands for a number.
bool matches(const std::string& text, const std::string& pattern)
{
    // Walks pattern and text together. A literal must equal the next character, and '#' takes one
    // or more digits, as many as there are. The whole text must be used up, so "byte #:" matches
    // "byte 42:" but not "byte :" or "byte 42: more".
    size_t t = 0;
    for (char p : pattern) {
        if (p != '#') {
            if (t >= text.size() || text[t++] != p)
                return false;
            continue;
        }
        const size_t digits = t;
        while (t < text.size() && text[t] >= '0' && text[t] <= '9')
            ++t;
        // A '#' that takes no digit fails the match.
        if (t == digits)
            return false;
    }
    return t == text.size();
}

// Damaged copies of the fixture's image, and the listings they give.
class DamagedImages : public ChunkLister {
protected:
    // Keeps the good image's listings and its inflated bytes, and records where each chunk starts.
    // The tests can then damage a chosen chunk and build, from these pieces, the output the lister
    // should give.
    void SetUp() override
    {
        ChunkLister::SetUp();
        const ProgramRun whole = list({image});
        const ProgramRun hex = list({"-x", image});
        ASSERT_EQ(whole.exit_code, 0);
        lines = split_lines(whole.out);
        // The rest of the lines are chunk lines, indexed from 0 like read.chunks.
        lines.erase(lines.begin());  // the image's own line
        hex_lines = split_lines(hex.out);
        bytes = decompressed(image);
        UefImage read;
        std::string problem;
        ASSERT_TRUE(parse_uef_image(bytes, read, problem)) << problem;
        ASSERT_EQ(read.chunks.size(), 15u);
        // Chunks start after the 12-byte header, and each takes 6 bytes of id and length before
        // its data. The first chunk holds 13 data bytes and starts at 12, so the second starts at
        // 31.
        size_t at = 12;
        for (const UefChunk& c : read.chunks) {
            chunk_at.push_back(at);
            at += 6 + c.data.size();
        }
    }

    // The listing of the first count chunks under name; the chunk at bad, if any, FAILS the block checks.
    std::string listing(const std::string& name, size_t count, bool compressed = true, size_t bad = 99) const
    {
        // Builds the output expected for an image that lists only its first count chunks: the
        // header line under name, then those chunk lines taken from the whole image.
        std::string text = name + ": UEF 0.5, " + (compressed ? "gzip-compressed, " : "not compressed, ") +
                           std::to_string(count) + " chunks\n";
        for (size_t i = 0; i < count; ++i)
            text += lines[i] + (i == bad ? ", FAILS the block checks\n" : "\n");
        return text;
    }
    std::string hex_listing(size_t count) const
    {
        // The -x form: no header line, only the chunk lines.
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += hex_lines[i] + "\n";
        return text;
    }

    std::vector<std::string> lines;      // the whole image's chunk lines
    std::vector<std::string> hex_lines;  // the same with -x
    std::vector<uint8_t> bytes;          // the whole image, inflated
    std::vector<size_t> chunk_at;        // where each chunk begins in it
};

// Indexes count chunks from 0 in listing order, so FAULT 01's chunk is the seventh chunk line.
constexpr size_t kFault01 = 6;    // the chunk of block FAULT 01
constexpr size_t kAfterIt = 7;    // the chunk after it: the first one that damage there loses
constexpr size_t kDataByte = 30;  // a data byte of FAULT 01's chunk: its data CRC then fails

TEST_F(DamagedImages, ListWhatStandsBeforeTheDamageAndSayWhereTheyStop)
{
    // Cutting 8 bytes removes the gzip trailer, its CRC and length, yet every byte of the image
    // still inflates. The error therefore reports bytes.size() bytes.
    const std::vector<uint8_t> whole = read_file(image);
    const std::string cut = dir.write("cut.uef", std::vector<uint8_t>(whole.begin(), whole.end() - 8));
    size_t second_run = 0;
    // The image is compressed in two runs, split where chunk kAfterIt begins, and second_run comes
    // back as the file offset of the second run. Keeping only what comes before it gives a stream
    // that ends right after FAULT 01's chunk.
    const std::vector<uint8_t> split = gzip_in_two(bytes, chunk_at[kAfterIt], second_run);
    const std::string half = dir.write("half.uef", std::vector<uint8_t>(split.begin(), split.begin() + second_run));
    std::vector<uint8_t> corrupt_bytes = split;
    corrupt_bytes[second_run] = 0x07;  // a deflate block of the type that does not exist
    const std::string corrupt = dir.write("corrupt.uef", corrupt_bytes);
    // An uncompressed image that ends 40 bytes into FAULT 01's chunk, so that chunk is cut short
    // and only the chunks before it are listed.
    const std::string plain_cut =
        dir.write("plain-cut.uef", std::vector<uint8_t>(bytes.begin(), bytes.begin() + chunk_at[kFault01] + 40));
    std::vector<uint8_t> bad_bytes = bytes;
    // Skips the chunk's 6-byte header to reach data byte kDataByte. Flipping all eight bits is
    // sure to change the byte, so the block's check then fails.
    bad_bytes[chunk_at[kFault01] + 6 + kDataByte] ^= 0xff;
    size_t ignored = 0;
    const std::string bad = dir.write("bad.uef", gzip_in_two(bad_bytes, 0, ignored));
    std::string bad_hex = hex_listing(15);
    {
        // The flipped byte in FAULT 01's line: "0100 72 " and two digits a byte.
        const size_t line = bad_hex.find(hex_lines[kFault01]);
        // In "0100 72 ..." the search from index 5 finds the space after the length, at index 7.
        // Byte 30's two digits therefore start at 8 + 60 = 68 within the line.
        const size_t digit = line + hex_lines[kFault01].find(' ', 5) + 1 + 2 * kDataByte;
        char two[3];
        std::snprintf(two, sizeof two, "%02x", bad_bytes[chunk_at[kFault01] + 6 + kDataByte]);
        bad_hex.replace(digit, 2, two);
    }
    const std::string raw = dir.path("t.raw");
    const std::string none = dir.path("none.uef");
    // The system's own wording for a missing file, which the lister puts in parentheses.
    const std::string no_file = std::strerror(ENOENT);

    // Both the number of image bytes before chunk kAfterIt and all that the half stream inflates.
    const std::string off = std::to_string(chunk_at[kAfterIt]);
    const std::string cut_err = "cassora-chunks: " + cut + ": the compressed stream is cut short: it ends after " +
                                std::to_string(bytes.size()) + " bytes of the image\n";
    const std::string half_err = "cassora-chunks: " + half + ": the compressed stream is cut short: it ends after " +
                                 off + " bytes of the image\n";
    const std::string bad_err = "cassora-chunks: " + bad + ": block FAULT 01 at byte " +
                                std::to_string(chunk_at[kFault01]) + " fails the block checks\n";
    const std::string plain_cut_err = "cassora-chunks: " + plain_cut + ": the chunk at byte " +
                                      std::to_string(chunk_at[kFault01]) + " is cut short\n";
    // The cases show how exit codes work. Code 2 means a file that cannot be read whole or opened,
    // and 3 means a block fails its checks. With several images each one is still listed in turn,
    // and the highest code is returned.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exit_code;
        std::string out;
        std::string err;  // '#' stands for any number
    } cases[] = {
        {"a gzip stream without its trailer", {cut}, 2, listing(cut, 15), cut_err},
        {"a gzip stream cut short after FAULT 01", {half}, 2, listing(half, kAfterIt), half_err},
        {"a gzip stream damaged after FAULT 01: what inflates is listed",
         {corrupt},
         2,
         listing(corrupt, kAfterIt),
         "cassora-chunks: " + corrupt + ": the compressed stream is damaged before byte # of the file " +
             "(invalid block type): it stops after " + off + " bytes of the image\n"},
        {"a plain image cut in the middle of FAULT 01",
         {plain_cut},
         2,
         listing(plain_cut, kFault01, false),
         plain_cut_err},
        {"a block that fails its checks", {bad}, 3, listing(bad, 15, true, kFault01), bad_err},
        {"not an image", {raw}, 2, "", "cassora-chunks: " + raw + ": not a UEF image\n"},
        {"no such file", {none}, 2, "", "cassora-chunks: " + none + ": cannot be opened (" + no_file + ")\n"},
        {"several images: each in turn, and the highest code",
         {image, plain_cut, bad, none},
         3,
         listing(image, 15) + listing(plain_cut, kFault01, false) + listing(bad, 15, true, kFault01),
         plain_cut_err + bad_err + "cassora-chunks: " + none + ": cannot be opened (" + no_file + ")\n"},
        {"a whole image and a damaged one", {half, image}, 2, listing(half, kAfterIt) + listing(image, 15), half_err},
        {"two files", {image, image}, 0, listing(image, 15) + listing(image, 15), ""},
        {"-x of several: each under its name",
         {"-x", image, half},
         2,
         image + ":\n" + hex_listing(15) + half + ":\n" + hex_listing(kAfterIt),
         half_err},
        {"-x of a block that fails its checks: its exit code too", {"-x", bad}, 3, bad_hex, bad_err},
    };
    // SCOPED_TRACE puts the case's what text on any failure inside it; err is compared through
    // matches, so '#' can take any offset in the compressed file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = list(c.args);
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.out, c.out);
        EXPECT_TRUE(matches(run.err, c.err)) << run.err;
    }
}

TEST_F(ChunkLister, AWrongCommandLineShowsTheUsage)
{
    const ProgramRun help = list({"--help"});
    // The --help output is taken as the usage text itself; rfind at 0 checks that it begins with
    // the usage line.
    ASSERT_EQ(help.out.rfind("usage: cassora-chunks", 0), 0u) << help.out;
    struct Case {
        std::vector<std::string> args;
        std::string problem;  // the line before the usage; empty: none
    } cases[] = {
        {{}, ""},      // no image named
        {{"-x"}, ""},  // -x alone
        {{"-y", image}, "cassora-chunks: unknown option -y (an image whose name begins with - is named ./-y)\n"},
        {{image, "-x"}, "cassora-chunks: -x comes before the images\n"},
        {{"--", image}, "cassora-chunks: unknown option -- (an image whose name begins with - is named ./--)\n"},
    };
    // Each bad line must exit 1 and print nothing to standard output. Standard error gets the
    // problem line, if any, followed by the same usage text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        const ProgramRun run = list(c.args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.problem + help.out);
    }
}

// Asked for anywhere on the line, the usage and the version go to standard output, and list nothing.
TEST_F(ChunkLister, HelpAndVersionAnywhere)
{
    // The last two cases show that help and version still win after an image or an unknown option.
    struct Case {
        std::vector<std::string> args;
        const char* begins;
    } cases[] = {
        {{"--help"}, "usage: cassora-chunks [-x] <image.uef>...\n"},
        {{"-x", image, "--help"}, "usage: cassora-chunks [-x] <image.uef>...\n"},
        {{"--version"}, "cassora-chunks of Cassora 0.3a, built with zlib "},
        {{image, "-y", "--version"}, "cassora-chunks of Cassora 0.3a, built with zlib "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramRun run = list(c.args);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind(c.begins, 0), 0u) << run.out;
        // No chunk id appears in the output, so the image named beside them was not listed.
        EXPECT_EQ(run.out.find("0110"), std::string::npos) << "a chunk was listed";
    }
}

// "-" reads the image from standard input, a file or a pipe, gzip-compressed or plain.
TEST_F(DamagedImages, ReadFromStandardInput)
{
    // The inflated image stored uncompressed.
    const std::string plain = dir.write("plain.uef", bytes);
    size_t second_run = 0;
    // The same damage as in the damaged-images test: 0x07 at the start of the second run.
    std::vector<uint8_t> corrupt_bytes = gzip_in_two(bytes, chunk_at[kAfterIt], second_run);
    corrupt_bytes[second_run] = 0x07;
    const std::string corrupt = dir.write("corrupt.uef", corrupt_bytes);
    // The name the lister gives to "-" in its output and its errors.
    const std::string in = "(standard input)";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;
        int exit_code;
        std::string out;
        std::string err;
    } cases[] = {
        {"a gzip image", {"-"}, image, 0, listing(in, 15), ""},
        {"a plain image", {"-"}, plain, 0, listing(in, 15, false), ""},
        {"for scripts", {"-x", "-"}, image, 0, hex_listing(15), ""},
        {"a damaged image: what inflates",
         {"-"},
         corrupt,
         2,
         listing(in, kAfterIt),
         "cassora-chunks: (standard input): the compressed stream is damaged before byte # of the file (invalid block "
         "type): it stops after " +
             std::to_string(chunk_at[kAfterIt]) + " bytes of the image\n"},
        {"among files", {image, "-"}, plain, 0, listing(image, 15) + listing(in, 15, false), ""},
    };
    // Every case runs twice: once with the input given as a file, and once through a pipe, which
    // cannot be read twice or sought back.
    for (const Feed feed : {Feed::kFile, Feed::kPipe}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (feed == Feed::kPipe ? ", through a pipe" : ", from a file"));
            const ProgramRun run = run_program_fed(CASSORA_CHUNKS, c.args, c.input, feed);
            EXPECT_EQ(run.exit_code, c.exit_code);
            EXPECT_EQ(run.out, c.out);
            EXPECT_TRUE(matches(run.err, c.err)) << run.err;
        }
    }
}

// A frame a byte, as an explicit bits chunk holds them: the count byte (its
// own 8 bits with the unused ones at the end), then the bits, least significant first.
std::vector<uint8_t> in_frames(const std::vector<uint8_t>& bytes, bool stop = true)
{
    // Each byte becomes 10 bits: a 0 start bit, then the eight data bits lowest first, then a stop
    // bit. The stop bit is 1, or 0 when stop is false, so the bits then do not form valid frames.
    std::vector<bool> bits;
    for (uint8_t byte : bytes) {
        bits.push_back(false);
        for (int bit = 0; bit < 8; ++bit)
            bits.push_back((byte >> bit) & 1);
        bits.push_back(stop);
    }
    // With two bytes there are 20 bits, packed into 3 bytes after the count byte. 4 * 8 - 20 = 12,
    // which is the count byte's own 8 bits plus the 4 unused bits at the end of the last byte.
    std::vector<uint8_t> chunk(1 + (bits.size() + 7) / 8, 0);
    chunk[0] = static_cast<uint8_t>(chunk.size() * 8 - bits.size());
    // Bit i goes into data byte i / 8, at position i % 8.
    for (size_t i = 0; i < bits.size(); ++i)
        chunk[1 + i / 8] |= static_cast<uint8_t>(bits[i] << (i % 8));
    return chunk;
}

std::vector<uint8_t> joined(std::vector<uint8_t> head, const std::vector<uint8_t>& tail)
{
    // head is taken by value, so the caller's vector is left as it was.
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Chunks that images made elsewhere hold: each named, with what it carries.
TEST(ChunkListerOfOtherImages, NamesEachChunkAndWhatItCarries)
{
    // A 25-byte block of file CALL, number 0, made with 0x80 as make_block's last argument; the
    // expected line reads it as the last of its file.
    const std::vector<uint8_t> block = make_block("CALL", 0, std::vector<uint8_t>(25, 0x33), 0x80);
    std::vector<uint8_t> bad = make_block("BAD", 1, std::vector<uint8_t>(9, 0x44));
    bad[12] ^= 0x01;  // a header byte: its CRC fails
    const std::string whole_block = "block CALL 00, 25 data bytes, last of its file";
    struct Row {
        const char* what;
        UefChunk chunk;
        std::string line;  // after the id and length
    } rows[] = {
        {"a carrier tone with a dummy byte",
         {0x0111, {0x60, 0x09, 0x2c, 0x01}},
         "carrier tone 2400, dummy byte aa, carrier tone 300"},
        {"a gap in seconds, as a float", {0x0116, {0x00, 0x00, 0xc0, 0x3f}}, "gap 1.500 s"},
        {"a baud rate", {0x0117, {0x2c, 0x01}}, "baud rate 300"},
        {"8N1 packets holding a block", {0x0104, joined({8, 'N', 1}, block)}, "format 8N1, " + whole_block},
        // A negative stop bit count: that many, and an extra short wave.
        {"8N1 with an extra short wave",
         {0x0104, joined({8, 'N', 0xff}, block)},
         "format 8N1 and an extra short wave, " + whole_block},
        {"packets of 7 bits", {0x0104, {7, 'E', 2, 1, 2, 3, 4, 5}}, "format 7E2, 5 packets"},
        {"a block in explicit 8N1 frames",
         {0x0102, in_frames(block)},
         "explicit bits " + std::to_string(10 * block.size()) + ", " + std::to_string(block.size()) +
             " frames of 8N1: " + whole_block},
        {"explicit bits that are no frames",
         {0x0102, in_frames({0x2a, 0x01}, false)},
         "explicit bits 20, not whole frames of 8N1"},
        // 1 a high tone cycle, 0 a low one, most significant bit first.
        {"security cycles",
         {0x0114, {13, 0, 0, 'W', 'W', 0x36, 0xd8}},
         "security cycles 13, first whole, last whole: 0011011011011"},
        {"more security cycles than a line shows",
         {0x0114, joined({70, 0, 0, 'P', 'P'}, std::vector<uint8_t>(9, 0xf0))},
         "security cycles 70, first a pulse, last a pulse: "
         "1111000011110000111100001111000011110000111100001111000011110000 and 6 more"},
        {"security cycles past the chunk's end",
         {0x0114, {17, 0, 0, 'W', 'W', 0xff, 0xff}},
         "security cycles 17, first whole, last whole, more than its 16 bits hold"},
        {"bytes after a block's data CRC",
         {0x0100, joined(block, {0xaa, 0x55})},
         whole_block + ", 2 bytes after its data CRC"},
        // Last: the error line names where its chunk begins.
        {"a block that fails its checks, in packets",
         {0x0104, joined({8, 'N', 1}, bad)},
         "format 8N1, block BAD 01, 9 data bytes, FAILS the block checks"},
    };
    // Lays the rows out as they sit in the image, each chunk taking a 6-byte header plus its data,
    // and remembers where the last one starts for the error line.
    std::vector<UefChunk> chunks;
    size_t at = 12;  // after the image's header
    size_t last_at = 0;
    for (const Row& r : rows) {
        last_at = at;
        at += 6 + r.chunk.data.size();
        chunks.push_back(r.chunk);
    }
    TempDir dir;
    const std::string image = dir.write("other.uef", uef_bytes(chunks));
    const ProgramRun run = list({image});
    // Exit code 3, because the BAD block fails its checks.
    EXPECT_EQ(run.exit_code, 3);
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), std::size(rows) + 1) << run.out;
    EXPECT_EQ(lines[0], image + ": UEF 0.5, not compressed, " + std::to_string(std::size(rows)) + " chunks");
    for (size_t i = 0; i < std::size(rows); ++i) {
        char head[16];
        // 16 bytes hold four hex digits, a space, six columns, two spaces and the NUL, since no
        // length here runs past six digits.
        std::snprintf(head, sizeof head, "%04x %6zu  ", rows[i].chunk.id, rows[i].chunk.data.size());
        EXPECT_EQ(lines[i + 1], head + rows[i].line) << rows[i].what;
    }
    EXPECT_EQ(run.err, "cassora-chunks: " + image + ": block BAD 01 at byte " + std::to_string(last_at) +
                           " fails the block checks\n");
}

}  // namespace
