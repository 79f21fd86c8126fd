/*
 * Formats the text a map writes using integer arithmetic and string building, so the output does
 * not change with the locale. whole_tenths is the one rounding shared by the drawn positions,
 * their lengths and the tooltips.
 */
#include "map/map_text.h"

#include <algorithm>
#include <cmath>

std::string xml_escaped(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string six_decimals(double seconds)
{
    constexpr int64_t kMicro = 1000000;
    // Rounds to whole microseconds first, and negative input gives 0. For 1.5 that is 1500000,
    // which prints as "1" and, padded to six digits, "500000": "1.500000".
    const int64_t micro = std::llround(std::max(seconds, 0.0) * kMicro);
    std::string fraction = std::to_string(micro % kMicro);
    return std::to_string(micro / kMicro) + "." + std::string(6 - fraction.size(), '0') + fraction;
}

int64_t whole_tenths(double seconds)
{
    // As recording_position rounds: a block the report puts at 1:12.4 is drawn at that tenth.
    return seconds <= 0 ? 0 : static_cast<int64_t>(seconds * 10 + 0.5);
}

std::string last_path_part(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    // With no slash the whole path is returned; a trailing slash leaves it empty.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
