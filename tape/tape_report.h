#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What came through: the image's copies of files, each with the blocks it
// has and lacks (told at the end by tape_assembler.h), the damaged blocks
// and the file each fell in, the blocks repaired and those only one
// recording of several held whole; it says at the end which files reached
// the image whole, which did not, and where in the recording the damaged
// blocks lie that a user should play again.

// A place in a recording.
struct RecordingPlace {
    double seconds = -1;    // from its start; below 0: none known
    std::string recording;  // of several; empty: the only one
};

// Where a block that left no trace must lie: after the end of the block
// before it, before the start of the next place seen.
struct MissingSpan {
    RecordingPlace after;
    RecordingPlace before;
};

// One copy of a file in the image.
struct FileCopy {
    std::string name;
    std::vector<int32_t> written;  // its block numbers in the image, ascending
    // The numbers it lacks, ascending: below its first, between, and the one
    // after its highest when its last block never came.
    std::vector<int32_t> missing;
    bool whole = false;        // every block from 00 to its last is in
    MissingSpan missing_span;  // where its first missing block must lie
};

// A file seen only in damaged blocks whose headers named it.
struct UnwrittenFile {
    std::string name;
};

// A damaged block, and the file it fell in: the copy being loaded, or
// (between files) the file of the next block that could not be written.
struct DamagedBlock {
    double seconds;         // where its reading began, from the start of the recording
    int copy = -1;          // index into the copies, or -1
    std::string unwritten;  // or the file not written, or empty: none known
    std::string recording;  // the recording it lies in, of several; empty: the only one
};

// A block written that no reading held whole, repaired from damaged ones.
struct RepairedBlock {
    std::string name;
    int32_t number;
    size_t readings;       // it was repaired from
    size_t bytes_by_vote;  // its readings did not all agree on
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

// A stretch of tape signal of a recording from which no block was read.
struct UnreadSignal {
    RecordingPlace start;
    RecordingPlace end;
};

// A block the report gives as missing, with the stretch where it must lie.
struct MissingBlock {
    std::string name;
    int32_t number;
    MissingSpan span;
};

struct TapeReport {
    std::vector<FileCopy> copies;          // in tape order
    std::vector<UnwrittenFile> unwritten;  // files seen only damaged
    std::vector<DamagedBlock> damaged;     // every damaged block, in tape order
    size_t blocks_written = 0;
    size_t blocks_read_whole = 0;  // written or read again
    // When the image was merged from several recordings:
    size_t recordings = 1;
    std::vector<SoleReading> sole;            // in tape order
    size_t damaged_read_again = 0;            // damaged in one recording, whole in another
    std::vector<RepairedBlock> repaired;      // in the order written
    std::vector<UnreadSignal> unread_signal;  // in the order of the recordings

    // The block just written was repaired from readings damaged all.
    void block_repaired(const std::string& name, int32_t number, size_t readings, size_t bytes_by_vote);
    // A damaged block of one recording that another held whole.
    void damaged_read_again_whole();
    // The block just written, into copy, was held whole by recording alone, at seconds into it.
    void sole_reading(int copy, const std::string& name, int32_t number, const std::string& recording, double seconds);

    // True when name is a file seen only damaged.
    bool is_unwritten(const std::string& name) const;
    // True when any file seen did not reach the image whole, or tape signal gave no block.
    bool incomplete() const;
    // The names of the files that did not reach the image whole, in the report's order.
    std::vector<std::string> incomplete_names() const;
    // The missing blocks whose stretch the report gives ("between X and Y"), in its order.
    std::vector<MissingBlock> missing_blocks() const;
    // The closing report for the image image_name (null: none was written, the
    // blocks only read): what it holds, every incomplete file, and where its
    // damaged blocks lie.
    void print(FILE* out, const char* image_name) const;
    // A line for each stretch of tape signal that gave no block.
    void print_unread_signal(FILE* out) const;

private:
    bool has_whole_copy(const std::string& name) const;
    struct Incomplete;
    std::vector<Incomplete> incomplete_files() const;
    void print_incomplete(FILE* out, const Incomplete& file) const;
    std::vector<std::string> damaged_positions(const Incomplete& file) const;
    const MissingSpan* shown_span(const Incomplete& file, bool any_damaged) const;
};

// m:ss.t for a position in seconds.
std::string recording_position(double seconds);
