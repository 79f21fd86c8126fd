#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Files and streams as the tests read and write them: bytes as they stand.

// The whole content of a file, or empty when it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);
// The same as text.
std::string read_text(const std::string& path);
// True when path exists.
bool file_exists(const std::string& path);
// Replaces path with bytes; false on failure.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool write_file(const std::string& path, const std::string& text);
// Splits text into lines, without their newlines.
std::vector<std::string> split_lines(const std::string& text);

// Everything written to stream() until text() is called.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    FILE* stream() const { return file_; }
    // What was written so far.
    std::string text() const;

private:
    FILE* file_;
};
