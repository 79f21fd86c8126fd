#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Helpers shared by the fuzz targets.

// A path in $TMPDIR (or /tmp) that belongs to this process alone (tag tells
// the targets' files apart); removed when the process exits normally.
const char* scratch_path(const char* tag);

// Replaces the file at path with size bytes; false when it cannot.
bool write_file(const char* path, const uint8_t* data, size_t size);

// True when a file is at path.
bool file_exists(const char* path);

// A stream on /dev/null, opened once, for the progress lines.
FILE* null_output();

// Reports a broken expectation and stops the process, so that libFuzzer
// keeps the input that caused it.
[[noreturn]] void check_failed(const char* what);

// check_failed(what) unless condition holds.
inline void check(bool condition, const char* what)
{
    if (!condition)
        check_failed(what);
}
