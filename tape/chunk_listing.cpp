#include "tape/chunk_listing.h"

#include <string>

#include "decoder/block_reader.h"
#include "tape/block_checks.h"
#include "tape/image_content.h"
#include "tape/tape_name.h"
#include "uef/uef_file.h"

namespace {
uint16_t payload16(const std::vector<uint8_t>& data)
{
    return static_cast<uint16_t>(data[0] | data[1] << 8);
}

// Bytes from the image as the terminal may show them.
std::string printable(const uint8_t* bytes, size_t length)
{
    return printable_tape_name(std::string(reinterpret_cast<const char*>(bytes), length));
}

// A data chunk that holds a whole tape block, header and all.
bool is_tape_block(const UefChunk& chunk)
{
    const std::vector<uint8_t>& block = chunk.data;
    if (chunk.id != kChunkData || block.empty() || is_dummy_byte(chunk) || block[0] != kSyncByte)
        return false;
    return block.size() >= 1 + tape_block_name_length(block.data(), block.size()) + kDataAt;
}

// "block NAME NN" of a tape block.
std::string block_name(const std::vector<uint8_t>& block)
{
    const size_t name_length = tape_block_name_length(block.data(), block.size());
    char number[8];
    std::snprintf(number, sizeof number, " %02x", tape_block_number(block.data(), block.size(), 1 + name_length));
    return "block " + printable(block.data() + 1, name_length) + number;
}

void describe_block(const UefChunk& chunk, FILE* out)
{
    if (!is_tape_block(chunk)) {
        std::fputs("data, not a whole tape block", out);
        return;
    }
    const std::vector<uint8_t>& block = chunk.data;
    const size_t name_end = 1 + tape_block_name_length(block.data(), block.size());
    const unsigned data_length = tape_block_data_length(block.data(), block.size(), name_end);
    std::fprintf(out, "%s, %u data bytes%s%s", block_name(block).c_str(), data_length,
                 tape_block_is_last(block.data(), block.size(), name_end) ? ", last of its file" : "",
                 tape_block_is_bad(block.data(), block.size()) ? ", FAILS the block checks" : "");
}

void describe(const UefChunk& chunk, FILE* out)
{
    const bool two_bytes = chunk.data.size() == 2;
    if (chunk.id == kChunkOrigin) {
        const bool ends_in_nul = !chunk.data.empty() && chunk.data.back() == 0;
        std::fprintf(out, "origin %s", printable(chunk.data.data(), chunk.data.size() - ends_in_nul).c_str());
    } else if (chunk.id == kChunkCarrier && two_bytes) {
        std::fprintf(out, "carrier tone %u", payload16(chunk.data));
    } else if (chunk.id == kChunkGap && two_bytes) {
        std::fprintf(out, "gap %u", payload16(chunk.data));
    } else if (is_dummy_byte(chunk)) {
        std::fprintf(out, "dummy byte %02x", chunk.data[0]);
    } else if (chunk.id == kChunkData && !chunk.data.empty()) {
        describe_block(chunk, out);
    } else {
        std::fputs("other", out);
    }
}
}  // namespace

void list_chunks(const UefImage& image, FILE* out)
{
    for (const UefChunk& chunk : image.chunks) {
        std::fprintf(out, "%04x %6zu  ", chunk.id, chunk.data.size());
        describe(chunk, out);
        std::fputc('\n', out);
    }
}

void list_chunks_hex(const UefImage& image, FILE* out)
{
    for (const UefChunk& chunk : image.chunks) {
        std::fprintf(out, "%04x %zu ", chunk.id, chunk.data.size());
        for (uint8_t b : chunk.data)
            std::fprintf(out, "%02x", b);
        std::fputc('\n', out);
    }
}

std::vector<std::string> blocks_failing_checks(const UefImage& image)
{
    std::vector<std::string> failing;
    uint64_t at = kUefHeaderSize;
    for (const UefChunk& chunk : image.chunks) {
        if (is_tape_block(chunk) && tape_block_is_bad(chunk.data.data(), chunk.data.size()))
            failing.push_back(block_name(chunk.data) + " at byte " + std::to_string(at));
        at += kUefChunkHeaderSize + chunk.data.size();
    }
    return failing;
}
