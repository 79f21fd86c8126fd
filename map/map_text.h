#pragma once
#include <cstdint>
#include <string>

// Text as a map writes it: the same bytes on every platform and in every
// locale, so numbers are formatted here rather than by the C library.

// text with &, <, >, " and ' escaped for XML.
std::string xml_escaped(const std::string& text);
// seconds with six decimals and a '.': "12.345678".
std::string six_decimals(double seconds);
// The whole tenths of a second in seconds, rounded as the report rounds them.
int64_t whole_tenths(double seconds);
// The last part of a path, after its last '/' or '\': the map does not depend on the folder.
std::string last_path_part(const std::string& path);
