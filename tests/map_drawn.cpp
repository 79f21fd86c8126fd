/*
 * Reads the map's SVG back with plain string searches rather than an XML parser. drawn_blocks cuts
 * out each block group in document order and takes its state, fill, tooltip and first rect's
 * geometry, which in_state filters by state. places_after, place_after and tenths_of pull "m:ss.t"
 * times that follow a marker and turn them into tenths.
 */
#include "tests/map_drawn.h"

namespace {
// A missing attribute arrives empty and becomes -1; other text goes to std::stol, which throws
// unless it starts with a number.
long number(const std::string& text)
{
    return text.empty() ? -1 : std::stol(text);
}
}  // namespace

std::string attribute(const std::string& text, const std::string& name)
{
    // The leading space keeps " x=" from matching inside an attribute such as max=.
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "";
    const size_t begin = at + key.size();
    // With no closing quote, find gives npos and substr keeps the rest of text.
    return text.substr(begin, text.find('"', begin) - begin);
}

std::vector<DrawnBlock> drawn_blocks(const std::string& svg)
{
    const std::string start = "<g class=\"block ";
    std::vector<DrawnBlock> blocks;
    for (size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at + 1)) {
        const std::string element = svg.substr(at, svg.find("</g>", at) - at);
        const size_t title = element.find("<title>") + 7;
        const std::string rect = element.substr(element.find("<rect"));
        // substr(6) drops "block " from the class, so "block damaged" gives "damaged".
        blocks.push_back({attribute(element, "class").substr(6), attribute(element, "fill"),
                          element.substr(title, element.find("</title>") - title), number(attribute(rect, "x")),
                          number(attribute(rect, "y")), number(attribute(rect, "width")),
                          number(attribute(rect, "height"))});
    }
    return blocks;
}

std::vector<DrawnBlock> in_state(const std::vector<DrawnBlock>& blocks, const std::string& state)
{
    std::vector<DrawnBlock> found;
    for (const DrawnBlock& b : blocks)
        if (b.state == state)
            found.push_back(b);
    return found;
}

std::vector<std::string> places_after(const std::string& text, const std::string& marker)
{
    std::vector<std::string> places;
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const size_t begin = at + marker.size();
        // The place is the run of digits, colons and dots, so "at 1:02.3, between" gives "1:02.3".
        const size_t end = text.find_first_not_of("0123456789:.", begin);
        places.push_back(text.substr(begin, (end == std::string::npos ? text.size() : end) - begin));
    }
    return places;
}

std::string place_after(const std::string& text, const std::string& marker)
{
    const std::vector<std::string> places = places_after(text, marker);
    return places.empty() ? "" : places.front();
}

long tenths_of(const std::string& place)
{
    const size_t colon = place.find(':');
    const size_t dot = place.find('.');
    if (colon == std::string::npos || dot == std::string::npos)
        return -1;
    // For "1:02.3" this is 1*600 + 2*10 + 3 = 623 tenths.
    return std::stol(place.substr(0, colon)) * 600 + std::stol(place.substr(colon + 1, dot - colon - 1)) * 10 +
           std::stol(place.substr(dot + 1));
}
