#pragma once
#include <cstddef>
#include <cstdint>

#include "uef/uef_file.h"

// The chunks that stand for a tape around its blocks: lead-in tones before
// each file, a short tone between blocks, a trailer between files, and the
// closing tone and gap. The conversion loop and the merge of several
// recordings both write their blocks through here, so an image has the same
// shape whichever wrote it.

// Lengths of tone and gap, in the units of their chunks.
constexpr uint16_t kTrailerCycles = 2000;      // carrier and gap before every file but the first
constexpr uint16_t kShortLeadinCycles = 1500;  // each side of the dummy byte
constexpr uint16_t kLongLeadinCycles = 5000;
constexpr uint16_t kInterBlockCycles = 600;
// The dummy byte of the short lead-in is the low byte of its tone length.
constexpr uint8_t kDummyByte = kShortLeadinCycles & 0xFF;
// The closing chunks repeat the last carrier written; with none written they carry this.
constexpr uint16_t kNoCarrierWritten = 0;

// The rate a tape's blocks are read at until an encoding chunk names another.
constexpr int32_t kDefaultBaud = 1200;

constexpr int32_t kLeadinWithDummyByte = 0;
constexpr int32_t kLeadinLong = 1;

struct ChunkWriter {
    int32_t leadin_style = kLeadinWithDummyByte;  // from the command line
    UefFile* image = nullptr;                     // where the chunks go; none: nothing is written
    // The payload of the last tone written, which the closing chunks repeat.
    uint8_t chunk_payload[2] = {kNoCarrierWritten & 0xFF, kNoCarrierWritten >> 8};

    // Before block 0 of a file: the trailer unless it is the tape's first file, then the lead-in.
    void write_file_start(bool first_file);
    // Before a following block of the same file: the tone between blocks.
    void write_block_tone();
    // A tape block as read, sync byte first, recorded at baud bits a second.
    void write_tape_block(const uint8_t* bytes, size_t length, int32_t baud = kDefaultBaud);
    // After the last block: tone and gap, both repeating the last tone.
    void write_closing_chunks();

private:
    int32_t baud_ = kDefaultBaud;  // the rate the data chunks written so far play at

    void set_payload(uint16_t value);
    void write_chunk(uint16_t id, uint32_t length, const void* data);
    void write_carrier(uint16_t cycles);
    void write_gap();
    void write_leadin();
};
