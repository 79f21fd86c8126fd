#pragma once
#include <cstdint>
#include <cstdio>

// 64-bit file positions on every platform: recordings pass 2 GiB, and a
// chunk size with its top bit set must still move forward.

// The current position, or -1.
int64_t file_tell(FILE* file);
// Moves to an absolute position; false on failure.
bool file_seek_to(FILE* file, int64_t position);
// Moves forward by count bytes (past the end is allowed); false on failure.
bool file_skip(FILE* file, uint64_t count);
