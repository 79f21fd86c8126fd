#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tape/tape_block.h"

// Several measures read one recording side by side; their readings of one
// block are one place on the tape. A reading joins the place of an earlier
// one when its sync byte lies within the place's length of the place's first
// (the length of a whole reading of it, else what a header of it asks for,
// else the longest reading). A place stands for a block read whole when any
// measure read it whole: then by the first of them in the order the measures
// are numbered in; else for a damaged block, named by the first reading
// whose header came through, else the first reading.

struct TapePlace {
    std::vector<TapeBlock> readings;  // in the order of their sync bytes
    size_t chosen = 0;                // the reading that stands for the place

    const TapeBlock& block() const { return readings[chosen]; }
};

// When no reading of a place holds its block whole but two or more are
// there, the block repaired from them (block_repair.h) joins the place and
// stands for it. True when it was repaired.
bool repair_place(TapePlace& place);
// The readings of one place that begin with the block's sync byte, in the
// order the measures are numbered in: those whose sync bytes lie within half
// a frame of the most others'. A measure that lost a frame can catch a sync
// byte again inside the block; what it read from there is not lined up with
// the block's bytes, and its vote would only mislead. Where no two line up,
// every reading: a place of two readings or more has always been repaired.
std::vector<const TapeBlock*> lined_up_readings(const std::vector<TapeBlock>& readings);
// The block repaired from damaged readings, or none.
bool repair_readings(const std::vector<const TapeBlock*>& readings, TapeBlock& repaired);

// Gathers the readings of a recording into places, and hands them on in tape
// order once no reading still to come can join them.
class PlaceGatherer {
public:
    // Readings gathered into places; else each is a place of its own, handed on in tape order.
    explicit PlaceGatherer(bool gather = true) : gather_(gather) {}

    // Takes a reading; its decoder field numbers its measure.
    void add(TapeBlock reading);
    // The places no reading can join any more: no measure can begin a reading
    // before frontier. In tape order.
    std::vector<TapePlace> take_settled(int64_t frontier);
    // Every place left, at the end of the recording.
    std::vector<TapePlace> take_all();

private:
    std::vector<TapePlace> take(int64_t frontier, bool all);

    bool gather_;
    std::vector<TapeBlock> pending_;
};
