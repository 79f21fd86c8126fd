/*
 * Reads and writes whole files as raw bytes for tests. CapturedOutput collects a stream's output
 * in an anonymous temporary file, which text() reads back while leaving the stream ready for more
 * writes.
 */
#include "tests/support/files.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // For a file that cannot be opened, the iterators meet at once and the result is empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const std::string& path)
{
    const std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    // The error_code overload gives false instead of throwing when the path cannot be examined.
    return std::filesystem::exists(path, ec);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so the flushed stream tests
    // false.
    return static_cast<bool>(out.flush());
}

bool write_file(const std::string& path, const std::string& text)
{
    return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

CapturedOutput::CapturedOutput() : file_(std::tmpfile()) {}

CapturedOutput::~CapturedOutput()
{
    if (file_)
        std::fclose(file_);
}

std::string CapturedOutput::text() const
{
    std::fflush(file_);
    // Writes leave the position at the end, so ftell gives the length. Afterwards the position
    // goes back to the end so that later writes append.
    const long end = std::ftell(file_);
    std::string result(static_cast<size_t>(end), '\0');
    std::rewind(file_);
    const size_t got = std::fread(result.data(), 1, result.size(), file_);
    result.resize(got);
    std::fseek(file_, 0, SEEK_END);
    return result;
}
