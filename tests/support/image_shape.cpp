/*
 * Pulls the tape blocks out of an image and checks an image against the layout a conversion
 * writes. written_image_fault walks the chunks once after the origin. It carries the last tone's
 * bytes and the baud rate in force, and returns a fixed message for the first chunk that breaks
 * the layout.
 */
#include "tests/support/image_shape.h"

#include "decoder/block_reader.h"
#include "tape/block_checks.h"
#include "tape/chunk_writer.h"
#include "tape/image_content.h"

std::vector<std::vector<uint8_t>> image_tape_blocks(const std::vector<UefChunk>& chunks)
{
    std::vector<std::vector<uint8_t>> blocks;
    for (const UefChunk& c : chunks)
        if (c.id == kChunkData && !is_dummy_byte(c))
            blocks.push_back(c.data);
    return blocks;
}

const char* written_image_fault(const UefImage& image)
{
    if (image.minor_version != kImageMinorVersion || image.major_version != kImageMajorVersion)
        return "an image with the wrong version";
    const std::vector<UefChunk>& chunks = image.chunks;
    if (chunks.size() < 3)
        return "an image without its origin and closing chunks";
    if (chunks[0].id != kChunkOrigin)
        return "the first chunk is not the origin";
    // A gap, and the closing tone, carry the length of the last tone written (0 when none was).
    std::vector<uint8_t> last_tone{0, 0};
    int baud = 1200;  // as the encoding chunks so far set it
    for (size_t i = 1; i < chunks.size(); ++i) {
        const UefChunk& c = chunks[i];
        // The last two chunks must be a tone and then a gap. With four chunks, index 2 must be a
        // tone and index 3 a gap, and both must equal last_tone.
        if (i + 2 >= chunks.size()) {
            if (c.id != (i + 1 == chunks.size() ? kChunkGap : kChunkCarrier))
                return "the image does not close with tone and gap";
            if (c.data != last_tone)
                return "a closing chunk does not repeat the last tone";
        } else if (c.id == kChunkCarrier) {
            if (c.data.size() != 2)
                return "a tone chunk whose length is not 2";
            last_tone = c.data;
        } else if (c.id == kChunkGap) {
            if (c.data != last_tone)
                return "a gap that does not repeat the last tone";
        } else if (c.id == kChunkBaudRate) {
            // Only 300 and 1200 baud are read, each named right before the first block at that rate.
            if (c.data != std::vector<uint8_t>{0x2C, 0x01} && c.data != std::vector<uint8_t>{0xB0, 0x04})
                return "an encoding chunk that names neither 300 nor 1200 baud";
            // chunks[i + 1] exists here, because this branch runs only while i is more than two
            // from the end.
            if (chunks[i + 1].id != kChunkData || is_dummy_byte(chunks[i + 1]))
                return "an encoding chunk that is not right before a block";
            // baud starts at 1200, so a first encoding chunk that names 1200 is refused.
            if (c.data == (baud == 300 ? std::vector<uint8_t>{0x2C, 0x01} : std::vector<uint8_t>{0xB0, 0x04}))
                return "an encoding chunk that names the rate already in force";
            baud = c.data[0] == 0x2C ? 300 : 1200;
        } else if (c.id != kChunkData) {
            return "an unexpected chunk id";
        } else if (is_dummy_byte(c)) {
            // A dummy byte must come right after a tone chunk.
            if (c.data[0] != kDummyByte || chunks[i - 1].id != kChunkCarrier)
                return "a one-byte data chunk that is no dummy byte";
        } else if (c.data.empty()) {
            return "an empty data chunk";
        } else if (c.data[0] != kSyncByte) {
            return "a block without its sync byte";
        } else if (tape_block_is_bad(c.data.data(), c.data.size())) {
            return "a block that fails the block checks";
        }
    }
    return nullptr;
}
