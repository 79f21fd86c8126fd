#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tape/tape_plan.h"
#include "tape/tape_report.h"

struct ChunkWriter;

// Turns the places of a tape, in the order they came, into the image: every
// good block once, in tape order (tape_plan.h), each written as soon as no
// block before it is missing; what lies behind a missing block waits for it
// (the tape may be played again there) until finish gives it up. One
// recording and a merge of several are written alike through here.

// Where a good block came from, for the report.
struct BlockOrigin {
    RecordingPlace start;
    RecordingPlace end;
    size_t repaired_from = 0;  // repaired from this many damaged readings; 0: read whole
    size_t bytes_by_vote = 0;
    // Of several recordings, the one alone that held it whole; empty: not so, or only one recording.
    std::string sole_recording = {};
    int32_t baud = 1200;  // bits a second it was recorded at
};

class TapeAssembler {
public:
    // Chunks go through chunks when given; what came through goes to report.
    TapeAssembler(ChunkWriter* chunks, TapeReport& report);

    // A good block (bytes, sync byte first, of length), the next place on the
    // tape: kept, and written once nothing before it is missing, or read again.
    Placement take_block(const uint8_t* bytes, size_t length, const BlockOrigin& origin);
    // A damaged block, the next place on the tape; header_name when its header came through whole.
    void take_damaged(const RecordingPlace& start, const RecordingPlace& end,
                      const std::optional<std::string>& header_name);
    // The end of the tape: every missing block is given up, the rest written
    // in tape order, then the closing chunks; the report learns the files.
    void finish();

private:
    struct Place {
        RecordingPlace start;
        RecordingPlace end;
    };
    struct Damaged {
        size_t place;
        std::optional<std::string> header_name;
        int copy;  // attributed to; -1: none yet
    };

    void write_ready(bool give_up);
    void write_block(const PlannedBlock& block, bool starts_copy);
    void attribute_pending(int copy);
    MissingSpan span_of(const PlannedCopy& copy, int32_t number) const;
    void tell_report();

    ChunkWriter* chunks_;
    TapeReport& report_;
    TapePlan plan_;
    std::vector<Place> places_;
    std::vector<BlockOrigin> origins_;  // by place; only good blocks' filled in
    std::vector<Damaged> damaged_;
    size_t pending_damaged_ = 0;  // damaged blocks at the end of damaged_ lying between files
    // The copy being written and the next number of it; blocks below are in the image.
    size_t writing_copy_ = 0;
    int32_t writing_next_ = 0;
    bool copy_begun_ = false;                    // a block of the copy being written is in the image
    bool first_file_ = true;                     // no copy begun yet: the first gets no trailer before it
    std::vector<std::vector<int32_t>> written_;  // by copy: its numbers in the image
};
