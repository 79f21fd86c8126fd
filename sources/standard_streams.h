#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// The word that names standard input for -i and standard output for -o.
constexpr char kStandardStream[] = "-";

// True when name is "-".
bool names_standard_stream(const char* name);
// True when name, as -o takes it, is standard output: "-", or /dev/stdout,
// which means the same, or a path that leads to it (leads_to_standard_output).
bool names_standard_output(const char* name);
// Up to size bytes from the start of file, read as read_input reads (fewer only at its end).
std::vector<uint8_t> read_head(FILE* file, size_t size);
