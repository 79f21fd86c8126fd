#include "map/map_form.h"

#include <cstring>

namespace {
// True when name ends in ending, in any case (ending is lower case).
bool ends_in(const char* name, const char* ending)
{
    const size_t length = std::strlen(name);
    const size_t tail = std::strlen(ending);
    if (length <= tail)
        return false;
    for (size_t i = 0; i < tail; ++i) {
        char c = name[length - tail + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != ending[i])
            return false;
    }
    return true;
}
}  // namespace

MapForm map_form(const char* name)
{
    if (ends_in(name, ".svg"))
        return MapForm::kSvg;
    if (ends_in(name, ".html"))
        return MapForm::kHtml;
    if (ends_in(name, ".txt"))
        return MapForm::kLabels;
    return MapForm::kNone;
}

std::string labels_file_name(const std::string& name, size_t index)
{
    if (index == 0)
        return name;
    const size_t dot = name.size() - 4;  // the name ends in ".txt", in some case
    return name.substr(0, dot) + "-" + std::to_string(index + 1) + name.substr(dot);
}
