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

void describe_block(const std::vector<uint8_t>& block, FILE* out)
{
    const size_t name_length = tape_block_name_length(block.data(), block.size());
    const size_t name_end = 1 + name_length;
    if (block[0] != kSyncByte || block.size() < name_end + kDataAt) {
        std::fputs("data, not a whole tape block", out);
        return;
    }
    const unsigned number = tape_block_number(block.data(), block.size(), name_end);
    const unsigned data_length = tape_block_data_length(block.data(), block.size(), name_end);
    std::fprintf(out, "block %s %02x, %u data bytes%s%s", printable(block.data() + 1, name_length).c_str(), number,
                 data_length, tape_block_is_last(block.data(), block.size(), name_end) ? ", last of its file" : "",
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
        describe_block(chunk.data, out);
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
