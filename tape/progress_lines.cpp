/*
 * Builds the progress line of each block. A good block asks FileOrder whether a pass would load
 * it; only such blocks are accepted, so after a missed block the order keeps waiting for it. A
 * damaged block shows only what surely came through, and the beep text is added once after a
 * loaded block.
 */
#include "tape/progress_lines.h"

#include <cstdio>

#include "tape/tape_name.h"

namespace {
constexpr char kNoFileName[] = "(new file)";

std::string hex2(int32_t number)
{
    char text[16];
    // The number is written with at least two hex digits: 10 gives "0a", and 300 gives "12c".
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    return text;
}
}  // namespace

ProgressLines::ProgressLines(const char* beep_text) : beep_text_(beep_text) {}

std::string ProgressLines::line_of(const TapeBlock& block)
{
    return block.bad ? bad_block(block) : good_block(block);
}

std::string ProgressLines::good_block(const TapeBlock& block)
{
    const std::string name = block.name();
    const int32_t number = block.number();
    std::string line = "Found : " + padded_tape_name(name) + " " + hex2(number) + "\t";

    const BlockPlace place = order_.place(name, number);
    // This flag is kept for bad_block, which adds the beep only after a loaded block.
    block_loaded_ = place != BlockPlace::kNotExpected;
    if (block_loaded_) {
        const bool last = block.last();
        order_.accept(place, name, number, last);
        return line + (last ? "Loaded\n" : "Loading");
    }
    line += "Expecting ";
    line += order_.expecting_new_file ? kNoFileName : padded_tape_name(order_.expected_name);
    // The awaited number is one past the last accepted block, so before any block it shows "00".
    return line + " " + hex2(order_.last_block_number + 1);
}

std::string ProgressLines::bad_block(const TapeBlock& block)
{
    std::string line;
    // Only what was surely read is shown: the name once a byte past its zero
    // byte came, the number once a byte past its two did.
    if (block.name_length + 2 < block.length())
        line += printable_tape_name(block.name()) + " ";
    if (block.name_length + 12 < block.length())
        line += hex2(block.number()) + " ";
    line += "Data?";
    if (block_loaded_) {
        line += beep_text_;
        // Clearing the flag limits the beep to the first damaged block after a loaded one.
        block_loaded_ = false;
    }
    return line;
}
