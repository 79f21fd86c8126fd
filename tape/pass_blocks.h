#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tape/tape_block.h"
#include "tape/tape_places.h"

// What one recording of a tape held, as a sequence of places: each block it
// read whole, and each run of damaged blocks between them (split where their
// headers show them to be different blocks). The merge of
// several recordings (merged_tape.h) lines these sequences up. A block is
// known there by its content (its bytes through the data CRC) and by its
// header (its name and number), both as small numbers that every recording
// of the run shares; the recordings themselves are never kept.

// No block read whole at a place; no header read from a damaged block.
constexpr int32_t kNoBlock = -1;

// A recording that read a block whole.
struct Reading {
    int recording;       // counted from 0, in the order read
    double seconds;      // where its reading began
    double end_seconds;  // and ended
    int decoder = 0;     // which of its decoders read it: the measure, by number
};

// A damaged block as a recording held it.
struct DamagedReading {
    int recording;
    double seconds;
    double end_seconds;
    int32_t header;                        // its name and number when its header came through whole; kNoBlock otherwise
    std::vector<TapeBlock> readings = {};  // what the measures read there, for a repair
};

// One place on the tape.
struct TapeSlot {
    int32_t content = kNoBlock;           // the block read whole here; kNoBlock: only damaged ones
    int32_t header = kNoBlock;            // with content: its name and number
    std::vector<uint8_t> bytes;           // with content: all its first reading held
    std::vector<Reading> readings;        // every recording that read it whole
    std::vector<DamagedReading> damaged;  // damaged blocks here, read again whole when content is set
    size_t repaired_from = 0;             // with content: the readings it was repaired from; 0: read whole
    size_t bytes_by_vote = 0;             // of a repaired block: bytes its readings did not all agree on
    int32_t baud = 1200;                  // with content: bits a second it was recorded at
};

// A block's name and number; name_id is the same for the same name.
struct BlockHeader {
    std::string name;
    int32_t name_id;
    int32_t number;
};

// The blocks of every recording of a run, known by small numbers they all share.
struct BlockTable {
    std::map<std::string, int32_t> contents;  // every block read whole, by its content
    std::map<std::string, int32_t> headers;   // every header read, by its bytes
    std::map<std::string, int32_t> names;     // every name read
    std::vector<BlockHeader> header_of;       // by header

    // The header of a block of length bytes whose header came through whole.
    int32_t header_of_block(const uint8_t* block, size_t length);
    // The content of a good block of length bytes.
    int32_t content_of_block(const uint8_t* block, size_t length);
    // The name and number of header.
    const BlockHeader& header(int32_t header) const { return header_of[static_cast<size_t>(header)]; }
    // True when header is an earlier block of the same file than other; false when either is kNoBlock.
    bool header_precedes(int32_t header, int32_t other) const;
};

// What one recording held so far, in order.
struct PassBlocks {
    int recording = 0;  // counted from 0, in the order read
    std::vector<TapeSlot> slots;
};

// Takes in a place of the recording: its block, whole or damaged, and the readings of a damaged one.
void record_block(PassBlocks& pass, BlockTable& table, const TapePlace& place);

// True when a block was read whole at slot.
inline bool slot_is_whole(const TapeSlot& slot)
{
    return slot.content != kNoBlock;
}
// The header that places slot among its neighbours: its block's, else the first its damaged blocks showed, or kNoBlock.
int32_t slot_header(const TapeSlot& slot);
