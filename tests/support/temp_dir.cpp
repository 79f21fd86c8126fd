/*
 * Manages a per-test folder under the system temporary folder and fills "$DIR" placeholders with a
 * path. The constructor tries random names until one can be created. The destructor removes the
 * folder unless the running test has already failed; in that case it prints the path and leaves
 * the files.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "tests/support/files.h"

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::random_device random;
    for (;;) {
        const fs::path p = fs::temp_directory_path() / ("cassora-test-" + std::to_string(random()));
        std::error_code taken;
        // A name that cannot be created, for example one already in use, gives false, and the loop
        // draws another.
        if (fs::create_directory(p, taken)) {
            dir_ = p.string();
            return;
        }
    }
}

TempDir::~TempDir()
{
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "files kept in %s\n", dir_.c_str());
        return;
    }
    std::error_code ignored;
    // The error-code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ignored);
}

std::string TempDir::path(const std::string& name) const
{
    return (fs::path(dir_) / name).string();
}

std::string TempDir::write(const std::string& name, const std::vector<uint8_t>& bytes) const
{
    const std::string p = path(name);
    // A failed write marks the test as failed but still returns the path, so the caller goes on.
    EXPECT_TRUE(write_file(p, bytes)) << "cannot write " << p;
    return p;
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const
{
    return write(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string in_dir(std::string text, const std::string& dir)
{
    // Each pass replaces the first remaining "$DIR" (four characters) and searches again from the
    // start until none is left.
    for (size_t at; (at = text.find("$DIR")) != std::string::npos;)
        text.replace(at, 4, dir);
    return text;
}

std::vector<std::string> in_dir(const std::vector<std::string>& words, const std::string& dir)
{
    std::vector<std::string> filled;
    for (const std::string& w : words)
        filled.push_back(in_dir(w, dir));
    return filled;
}
