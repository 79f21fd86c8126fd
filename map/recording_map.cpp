/*
 * Names map states and blocks in words. map_state_word gives the word that labels and tooltips
 * add, and map_block_title joins a block's shown name with its number.
 */
#include "map/recording_map.h"

#include <cstdio>

#include "tape/tape_name.h"

const char* map_state_word(MapState state)
{
    switch (state) {
    case MapState::kWritten:
        return "";
    case MapState::kSkipped:
        return "skipped";
    case MapState::kRepaired:
        return "repaired";
    case MapState::kDamaged:
        return "damaged";
    default:
        return "missing";
    }
}

std::string map_shown_name(const std::string& name)
{
    return printable_tape_name(name);
}

std::string map_block_title(const MapBlock& block)
{
    std::string title = map_shown_name(block.name);
    if (block.number >= 0) {
        char number[16];
        // At least two lower-case hex digits: 3 gives "03" and 26 gives "1a".
        std::snprintf(number, sizeof number, "%02x", static_cast<unsigned>(block.number));
        title += (title.empty() ? "" : " ") + std::string(number);
    }
    // With neither a name nor a number, the block is called "block".
    return title.empty() ? "block" : title;
}
