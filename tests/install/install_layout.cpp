/*
 * Holds the list of files an install must produce and two helpers for checking it: one collects
 * the regular files under a folder as relative, '/'-separated paths, the other takes the word
 * after the last space of the version text.
 */
#include "tests/install/install_layout.h"

#include <filesystem>

#include "driver/command_line.h"

const std::set<std::string> kInstalledFiles = {
    "bin/cassora",
    "bin/cassora-chunks",
    "share/man/man1/cassora.1",
    "share/man/man1/cassora-chunks.1",
    "share/doc/cassora/README.md",
    "share/doc/cassora/copyright",
    "share/doc/cassora/examples/README.md",
    "share/doc/cassora/examples/tape.wav",
};

std::set<std::string> files_under(const std::string& root)
{
    namespace fs = std::filesystem;
    std::set<std::string> files;
    std::error_code ec;
    // The error_code overloads end the walk at the first error instead of throwing, so a missing
    // root yields an empty set.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file())
            files.insert(it->path().lexically_relative(root).generic_string());
    return files;
}

std::string program_version()
{
    const std::string text = kVersionText;
    // Without a space, rfind gives npos, npos + 1 wraps to 0, and the whole text is returned.
    return text.substr(text.rfind(' ') + 1);
}
