#pragma once
#include <cstddef>
#include <cstdint>

class UefFile;

// The chunks that stand for a tape around its blocks: lead-in tones before
// each file, a short tone between blocks, a trailer between files, and the
// closing tone and gap. The conversion loop and the merge of several
// recordings both write their blocks through here, so an image has the same
// shape whichever wrote it.

// The UEF version of the images the conversion writes: 0.5.
constexpr int kImageMinorVersion = 5;
constexpr int kImageMajorVersion = 0;

// UEF chunk ids the conversion writes.
constexpr uint16_t kChunkOrigin = 0x0000;
constexpr uint16_t kChunkData = 0x0100;
constexpr uint16_t kChunkCarrier = 0x0110;
constexpr uint16_t kChunkGap = 0x0112;

// Lengths of tone and gap, in the units of their chunks.
constexpr uint16_t kTrailerCycles = 2000;      // carrier and gap before every file but the first
constexpr uint16_t kShortLeadinCycles = 1500;  // each side of the dummy byte
constexpr uint16_t kLongLeadinCycles = 5000;
constexpr uint16_t kInterBlockCycles = 600;
// The dummy byte of the short lead-in is the low byte of its tone length.
constexpr uint8_t kDummyByte = kShortLeadinCycles & 0xFF;
// The closing chunks repeat the last carrier written; with none written they carry this.
constexpr uint16_t kNoCarrierWritten = 0;

constexpr int32_t kLeadinWithDummyByte = 0;
constexpr int32_t kLeadinLong = 1;

struct ChunkWriter {
    // Settings.
    int32_t leadin_style;  // from the command line
    UefFile* image;        // where the chunks go; none: nothing is written

    // The payload of the last tone written, which the closing chunks repeat.
    uint8_t chunk_payload[2];
};
extern ChunkWriter chunk_writer;

// Settings to their defaults (short lead-in, no image), no tone written.
void chunk_writer_reset();
// A new tape: no tone written yet.
void begin_tape_chunks();
// Before block 0 of a file: the trailer unless it is the tape's first file, then the lead-in.
void write_file_start(bool first_file);
// Before a following block of the same file: the tone between blocks.
void write_block_tone();
// A tape block as captured, sync byte first.
void write_tape_block(const uint8_t* bytes, size_t length);
// After the last block: tone and gap, both repeating the last tone.
void write_closing_chunks();
