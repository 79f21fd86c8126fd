#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/module_reset.h"

// Helpers shared by the tests: temporary files, captured output, and the
// state of every module put back to program start.


// A file in a fresh temporary folder, removed with the folder at the end of the test.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder itself.
    const std::string& root() const { return dir_; }
    // Path of name inside the folder.
    std::string path(const std::string& name) const;
    // Writes bytes to name; returns its path.
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string dir_;
};

// Everything written to the stream opened by open() until text() is called.
class CapturedOutput {
public:
    CapturedOutput();
    ~CapturedOutput();
    FILE* stream() const { return file_; }
    // What was written so far.
    std::string text() const;

private:
    FILE* file_;
};

// The whole content of a file, or empty when it cannot be read.
std::vector<uint8_t> read_file(const std::string& path);
// True when path exists.
bool file_exists(const std::string& path);
// The decompressed bytes of a gzip (or plain) file, through zlib.
std::vector<uint8_t> gunzip_file(const std::string& path);

// A chunk of a UEF image, as parsed by the tests themselves.
struct Chunk {
    uint16_t id;
    std::vector<uint8_t> data;
    bool operator==(const Chunk&) const = default;
};
// True when the file is one whole gzip stream, its trailer included (what gzip -t checks).
bool gzip_stream_whole(const std::string& path);
// Parses decompressed image bytes after the 12-byte header; fails the test on a malformed image.
std::vector<Chunk> parse_chunks(const std::vector<uint8_t>& image);
// Printable form of a chunk list for failure messages.
std::string describe(const std::vector<Chunk>& chunks);
// A two-byte little-endian chunk payload.
std::vector<uint8_t> le16(uint16_t value);

// What a run of the built program left.
struct ProgramRun {
    int exit_code;
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs the built cassora with args (no standard input) and collects its output.
ProgramRun run_cassora(const std::vector<std::string>& args);
// Runs any command line through the shell; returns its exit code.
int run_shell(const std::string& command);
// Quotes a word for the shell.
std::string shell_quote(const std::string& word);
