#pragma once
#include <string>

#include "map/recording_map.h"

// The map as a picture: SVG text, every recording a row of time lines (two
// minutes a line, a pixel a tenth of a second, larger when the run fits one line) with its blocks in the colour
// of their state, file names over them, the stretches where missing blocks
// must lie under them, and the carrier and the input's peak along the line;
// a title, a legend, and a tooltip on every block. Whole-number coordinates
// and no text from the platform: the same run gives the same bytes anywhere.

// Pixels of the time line per tenth of a second, and seconds a line spans, for a run longer than a line.
constexpr int kPixelsPerTenth = 1;
constexpr int kSecondsPerLine = 120;

// The colour each state is drawn in, as "#rrggbb".
const char* map_state_colour(MapState state);
// The map as an SVG document.
std::string map_svg(const RunMap& map);
// The same drawing in an HTML page.
std::string map_html(const RunMap& map);
