#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "tape/chunk_writer.h"

struct ConverterState {
    // Settings, from the command line and the run.
    const char* beep_text;  // printed after the first bad block that follows an accepted one
    FILE* out;              // where the progress lines go
    void (*after_block)();  // called after each block written to the image, when set
    // Called for every block captured, once judged (bad: it failed the block
    // checks), with the capture still in place; when set.
    void (*block_seen)(bool bad);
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
};
extern ConverterState converter;

// Settings to their defaults (progress on standard output, no hooks), loop state fresh.
void converter_reset();
// name with each byte outside 32..126 (a zero byte too) shown as '?'.
std::string printable_tape_name(const std::string& name);
// Prints name through "%10s", each byte outside 32..126 shown as '?'.
void print_tape_name(const char* name);
// Follows the tape block by block until the source ends, writing accepted blocks
// as chunks through the chunk writer (chunk_writer.h).
void convert_tape();
