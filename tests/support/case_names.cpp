/*
 * Turns a description into a test name: words of letters and digits joined by single underscores,
 * with punctuation at either end dropped.
 */
#include "tests/support/case_names.h"

#include <cctype>

std::string case_name(const std::string& what)
{
    std::string name;
    bool gap = false;
    for (unsigned char c : what) {
        if (!std::isalnum(c)) {
            // A separator seen before the first word adds no underscore.
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += static_cast<char>(c);
    }
    return name.empty() ? "unnamed" : name;
}
