#include "tape/tape_name.h"

namespace {
constexpr size_t kNameColumns = 10;
}

std::string printable_tape_name(const std::string& name)
{
    // Bytes from the tape never reach the terminal raw: an escape sequence in
    // a name could retitle the window or worse.
    std::string shown = name;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte > 126)
            c = '?';
    }
    return shown;
}

std::string padded_tape_name(const std::string& name)
{
    const std::string shown = printable_tape_name(name);
    return shown.size() < kNameColumns ? std::string(kNameColumns - shown.size(), ' ') + shown : shown;
}
