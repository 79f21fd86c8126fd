#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What came through: the conversion loop tells it of every block it sees,
// and it says at the end which files reached the image whole, which did not
// (with the blocks they have and the first one missing), and where in the
// recording the damaged blocks lie that a user should play again.

// One copy of a file in the image, begun by its block 0.
struct FileCopy {
    std::string name;
    int32_t last_written = 0;  // blocks 0 to this are in the image
    bool whole = false;        // its last block is in
};

// A damaged block, and the file it fell in: the copy being loaded, or
// (between files) the file of the next block that could not be written.
struct DamagedBlock {
    double seconds;         // where its capture began, from the start of the recording
    int copy = -1;          // index into the copies, or -1
    std::string unwritten;  // or the file not written, or empty: none known
};

struct TapeReport {
    std::vector<FileCopy> copies;        // in tape order
    std::vector<std::string> unwritten;  // files seen only in blocks that were not written
    std::vector<DamagedBlock> damaged;   // every damaged block
    size_t pending_damaged = 0;          // damaged blocks at the end of the list still to attribute
    size_t blocks_written = 0;
};
extern TapeReport tape_report;

// Nothing seen yet.
void tape_report_reset();
// A good block written to the image; block 0 of a file when starts_copy.
void report_block_written(const std::string& name, int32_t number, bool last, bool starts_copy);
// A good block that was not written (not the one the loop expected).
void report_block_skipped(const std::string& name);
// A damaged block whose capture began at seconds.
void report_damaged_block(double seconds);

// True when any file seen did not reach the image whole.
bool tape_incomplete();
// The closing report for the image image_name: what it holds, every
// incomplete file, and where its damaged blocks lie.
void print_tape_report(FILE* out, const char* image_name);
// m:ss.t for a position in seconds.
std::string recording_position(double seconds);
