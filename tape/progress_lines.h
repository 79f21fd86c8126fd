#pragma once
#include <cstdint>
#include <string>

#include "tape/file_order.h"
#include "tape/tape_block.h"

struct ChunkWriter;
struct TapeReport;

// What the conversion loop made of one block.
struct BlockOutcome {
    std::string line;  // its progress line, without the line end
    bool written;      // it went into the image
};

// The conversion loop of one recording: follows the tape block by block,
// writes each good block that is the one the image expects next, and gives
// the progress line of every block.
class TapeConverter {
public:
    // Chunks go through chunks and what came through to report, each when
    // given; beep_text follows the first bad block after a written one.
    TapeConverter(const char* beep_text, ChunkWriter* chunks, TapeReport* report);

    // Takes the next block read from the tape.
    BlockOutcome convert_block(const TapeBlock& block);
    // After the last block: the closing chunks.
    void finish();

private:
    std::string good_block(const TapeBlock& block);
    std::string bad_block(const TapeBlock& block);

    const char* beep_text_;
    ChunkWriter* chunks_;
    TapeReport* report_;
    FileOrder order_;
    bool block_written_ = false;  // the last good block was written, and no bad one came since
};
