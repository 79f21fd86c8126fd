#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What came through: the conversion loop tells it of every block it sees (or
// the merge of several recordings, of every block of the merged tape), and it
// says at the end which files reached the image whole, which did not (with
// the blocks they have and the first one missing), and where in the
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
    std::string recording;  // the recording it lies in, of several; empty: the only one
};

// Blocks of one copy of a file, in a row, that only one recording held whole.
struct SoleReading {
    std::string name;
    int32_t first;
    int32_t last;
    int copy;
    std::string recording;
    double seconds;  // where the first of them lies in it
};

struct TapeReport {
    std::vector<FileCopy> copies;        // in tape order
    std::vector<std::string> unwritten;  // files seen only in blocks that were not written
    std::vector<DamagedBlock> damaged;   // every damaged block
    size_t pending_damaged = 0;          // damaged blocks at the end of the list still to attribute
    size_t blocks_written = 0;
    // When the image was merged from several recordings:
    size_t recordings = 1;
    std::vector<SoleReading> sole;  // in tape order
    size_t damaged_read_again = 0;  // damaged in one recording, whole in another

    // A good block written to the image; block 0 of a file when starts_copy.
    void block_written(const std::string& name, int32_t number, bool last, bool starts_copy);
    // A good block that was not written (not the one the loop expected).
    void block_skipped(const std::string& name);
    // A damaged block whose reading began at seconds into recording (empty: the only one).
    void damaged_block(double seconds, const std::string& recording = "");
    // A damaged block whose header came through whole and names its file.
    void damaged_block_of(const std::string& name, double seconds, const std::string& recording);
    // A damaged block of one recording that another held whole.
    void damaged_read_again_whole();
    // The block just written was held whole by recording alone, at seconds into it.
    void sole_reading(const std::string& name, int32_t number, const std::string& recording, double seconds);

    // True when any file seen did not reach the image whole.
    bool incomplete() const;
    // The closing report for the image image_name: what it holds, every
    // incomplete file, and where its damaged blocks lie.
    void print(FILE* out, const char* image_name) const;

private:
    int loading() const;
    bool has_whole_copy(const std::string& name) const;
    void note_unwritten(const std::string& name);
    struct Incomplete;
    std::vector<Incomplete> incomplete_files() const;
    void print_incomplete(FILE* out, const Incomplete& file) const;
};

// m:ss.t for a position in seconds.
std::string recording_position(double seconds);
