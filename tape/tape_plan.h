#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The tape the image is to hold: every block read whole, once, as copies
// of files in tape order, each copy its blocks by number. Blocks arrive in
// the order a recording or a capture brings them, and the tape may have been
// played again from an earlier point: a block that fills a gap of a copy
// takes its place there, a block read again is known by its bytes and kept
// once, and anything else is new tape, where a file whose first blocks were
// missed starts at its first block read. A copy lacking a block keeps none
// of the blocks after it out.

// A good block as the plan takes it.
struct PlannedBlock {
    std::vector<uint8_t> bytes;  // as written into the image, sync byte first
    size_t content_length = 0;   // the bytes that make it, compared to know it read again
    std::string name;
    int32_t number = 0;
    bool last = false;    // its flag ends its file
    int32_t baud = 1200;  // bits a second it was recorded at
    size_t place = 0;     // the place it lay at, counted in the order they came
};

// One copy of a file: a run of its blocks, from where it began on the tape.
struct PlannedCopy {
    std::string name;
    std::map<int32_t, PlannedBlock> blocks;  // by number
    int32_t last_number = -1;                // the number of its last block, once seen; -1 until then
    // A copy before it lacked a block when it began: the tape was then read
    // while waiting for that block, and reading this copy again means
    // catching up, not playing the file again.
    bool began_waiting = false;

    // Its last block was seen: no block after that number belongs to it.
    bool ended() const { return last_number >= 0; }
    // Every block from 00 to its last is in it.
    bool whole() const;
    // The numbers it lacks: below its first, between, and the one after its highest while it has not ended.
    std::vector<int32_t> missing() const;
};

// What became of a block offered to the plan.
enum class Placement : uint8_t {
    kKept,       // it takes its place on the tape
    kReadAgain,  // the plan holds it already: the tape was played again over it
};

class TapePlan {
public:
    // Places block: as the next block of the copy being read, in a gap of a
    // copy that lacks it, as a block read again, or as new tape.
    Placement place(PlannedBlock block);
    // The copies, in tape order.
    const std::vector<PlannedCopy>& copies() const { return copies_; }
    // The copy the tape is in now, and the block last placed there; -1: none yet.
    int cursor_copy() const { return cursor_copy_; }
    int32_t cursor_number() const { return cursor_number_; }

private:
    bool continues_cursor_copy(const PlannedBlock& block) const;
    int copy_with_gap(const PlannedBlock& block) const;
    int copy_reading_again(const PlannedBlock& block) const;
    bool played_again_whole(const PlannedBlock& block, int copy) const;
    Placement keep(int copy, PlannedBlock block);
    Placement read_again(int copy, int32_t number);

    std::vector<PlannedCopy> copies_;
    int cursor_copy_ = -1;
    int32_t cursor_number_ = -1;
};
