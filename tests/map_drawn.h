#pragma once
#include <string>
#include <vector>

// The map's SVG as the map tests read it back: each block's element, and
// the places ("1:02.3") that texts give.

// A block as the picture draws it: its state, colour, tooltip and first piece.
struct DrawnBlock {
    std::string state;
    std::string fill;
    std::string tooltip;
    long x, y, width, height;
};

// Every block element of svg, in order.
std::vector<DrawnBlock> drawn_blocks(const std::string& svg);
// The blocks in state.
std::vector<DrawnBlock> in_state(const std::vector<DrawnBlock>& blocks, const std::string& state);
// The value of attribute name in the first tag of text that has it, or empty.
std::string attribute(const std::string& text, const std::string& name);
// The place ("1:02.3") that follows each marker in text.
std::vector<std::string> places_after(const std::string& text, const std::string& marker);
// The first of them, or empty.
std::string place_after(const std::string& text, const std::string& marker);
// A place ("1:02.3") in tenths of a second.
long tenths_of(const std::string& place);
