#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class UefFile;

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

struct ConverterState {
    // Settings, from the command line.
    int32_t leadin_style;
    const char* beep_text;  // printed after the first bad block that follows an accepted one
    FILE* out;              // where the progress lines go
    UefFile* image;         // where the chunks go; none: nothing is written
    void (*after_block)();  // called after each block written to the image, when set
    // Called just before a progress line begins and just after it is flushed,
    // when set: a status line drawn on the terminal steps aside for it.
    void (*before_line)();
    void (*after_line)();

    // Loop state.
    bool expecting_new_file;
    bool first_file_pending;
    std::string expected_name;
    int32_t last_block_number;
    bool block_written;
    uint8_t chunk_payload[2];
};
extern ConverterState converter;

// Settings to their defaults (progress on standard output, no image), loop state fresh.
void converter_reset();
// name with each byte outside 32..126 shown as '?'.
std::string printable_tape_name(const char* name);
// Prints name through "%10s", each byte outside 32..126 shown as '?'.
void print_tape_name(const char* name);
// Follows the tape block by block until the source ends, writing accepted blocks as chunks.
void convert_tape();
