#pragma once
#include <cstddef>
#include <string>

// Which form a map takes, by its name's extension in any case, and the names
// of the label files of several recordings.

enum class MapForm { kNone, kSvg, kHtml, kLabels };

// The form name asks for: .svg, .html or .txt in any case; kNone for any other.
MapForm map_form(const char* name);
// The label file of recording index (from 0) of a run: name itself for the
// first, then name with "-2", "-3"... before its extension.
std::string labels_file_name(const std::string& name, size_t index);
