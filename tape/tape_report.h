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

// One copy of a file in the image, begun by its block 0.
struct FileCopy {
    std::string name;
    int32_t last_written = 0;  // blocks 0 to this are in the image
    bool whole = false;        // its last block is in
    // Blocks of it read whole after its first missing one, and not written.
    std::vector<int32_t> read_whole = {};
    MissingSpan missing = {};  // where its first missing block must lie
};

// A file seen only in blocks that were not written.
struct UnwrittenFile {
    std::string name;
    std::vector<int32_t> read_whole = {};  // its blocks read whole
    MissingSpan missing = {};              // where its block 00 must lie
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

// A block the report gives as missing, with the stretch where it must lie.
struct MissingBlock {
    std::string name;
    int32_t number;
    MissingSpan span;
};

struct TapeReport {
    std::vector<FileCopy> copies;          // in tape order
    std::vector<UnwrittenFile> unwritten;  // files seen only in blocks that were not written
    std::vector<DamagedBlock> damaged;     // every damaged block
    size_t pending_damaged = 0;            // damaged blocks at the end of the list still to attribute
    size_t blocks_written = 0;
    size_t blocks_read_whole = 0;  // written or not
    RecordingPlace last_end;       // where the last place seen ended
    // When the image was merged from several recordings:
    size_t recordings = 1;
    std::vector<SoleReading> sole;        // in tape order
    size_t damaged_read_again = 0;        // damaged in one recording, whole in another
    std::vector<RepairedBlock> repaired;  // in the order written

    // A place on the tape, from start to end, before what it holds is told.
    void place_seen(const RecordingPlace& start, const RecordingPlace& end);
    // A good block written to the image; block 0 of a file when starts_copy.
    void block_written(const std::string& name, int32_t number, bool last, bool starts_copy);
    // The block just written was repaired from readings damaged all.
    void block_repaired(const std::string& name, int32_t number, size_t readings, size_t bytes_by_vote);
    // A good block that was not written (not the one the loop expected).
    void block_skipped(const std::string& name, int32_t number);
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
    // The files seen in blocks read whole, none of which could be written, in order.
    std::vector<std::string> files_unwritten() const;
    // The names of the files that did not reach the image whole, in the report's order.
    std::vector<std::string> incomplete_names() const;
    // The missing blocks whose stretch the report gives ("between X and Y"), in its order.
    std::vector<MissingBlock> missing_blocks() const;
    // The closing report for the image image_name: what it holds, every
    // incomplete file, and where its damaged blocks lie.
    void print(FILE* out, const char* image_name) const;

private:
    int loading() const;
    bool has_whole_copy(const std::string& name) const;
    UnwrittenFile& note_unwritten(const std::string& name);
    RecordingPlace place_start_;   // where the place being told of began
    RecordingPlace previous_end_;  // where the place before it ended
    struct Incomplete;
    std::vector<Incomplete> incomplete_files() const;
    void print_incomplete(FILE* out, const Incomplete& file) const;
    std::vector<std::string> damaged_positions(const Incomplete& file) const;
    const MissingSpan* shown_span(const Incomplete& file, bool any_damaged) const;
};

// m:ss.t for a position in seconds.
std::string recording_position(double seconds);
