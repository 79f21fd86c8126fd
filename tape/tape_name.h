#pragma once
#include <string>

// Names from the tape as the program shows them.

// name with each byte outside 32..126 (a zero byte too) shown as '?'.
std::string printable_tape_name(const std::string& name);
// The printable name right-aligned in ten columns, as "%10s" would set it.
std::string padded_tape_name(const std::string& name);
