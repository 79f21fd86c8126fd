#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with
// everything in it at the end of the test, unless the test failed: then it
// is kept, and named, for a look.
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

// text with every "$DIR" in it replaced by dir: expected texts and arguments
// are written before the folder exists, so they name it so.
std::string in_dir(std::string text, const std::string& dir);
// The same for each word of a command line.
std::vector<std::string> in_dir(const std::vector<std::string>& words, const std::string& dir);
