#pragma once
#include <cstdint>
#include <string>

// The order a single pass over the tape loads blocks in: block 0 of a file
// starts it, then each block follows the one before it in the same file.
// It waits for a block it missed, as the tape may be played again there:
// the progress lines follow it.

enum class BlockPlace {
    kStartsFile,   // block 0 of a file, where a file may start
    kFollows,      // the next block of the file being written
    kNotExpected,  // any other: not written
};

struct FileOrder {
    bool expecting_new_file = true;
    bool first_file = true;  // no file begun yet: the first gets no trailer before it
    std::string expected_name;
    int32_t last_block_number = -1;

    // Where the good block name, number stands; a new file starts only after the last block of a file.
    BlockPlace place(const std::string& name, int32_t number) const;
    // The block was written at place; last when its flag ends its file.
    void accept(BlockPlace place, const std::string& name, int32_t number, bool last);
};
