#pragma once
#include <string>

#include "tape/file_order.h"
#include "tape/tape_block.h"

// The progress line of every block, as a single pass over the tape gives
// them: it follows the tape block by block, each good block "Loading" or
// "Loaded" when it is the one a pass loads next and "Expecting" the one it
// waits for otherwise; a damaged block "Data?". What reaches the image is
// decided apart from these lines (tape_assembler.h).
class ProgressLines {
public:
    // beep_text follows the first damaged block after a loaded one.
    explicit ProgressLines(const char* beep_text);

    // The line of the next block read from the tape, without its line end.
    std::string line_of(const TapeBlock& block);

private:
    std::string good_block(const TapeBlock& block);
    std::string bad_block(const TapeBlock& block);

    const char* beep_text_;
    FileOrder order_;
    bool block_loaded_ = false;  // the last good block was loaded, and no damaged one came since
};
