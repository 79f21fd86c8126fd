#pragma once
#include <set>
#include <string>

// What an installation holds, as `cmake --install` and the Debian package lay it out.

// Every file installed, relative to the prefix.
extern const std::set<std::string> kInstalledFiles;
// The regular files under root, relative to it, '/' between folders.
std::set<std::string> files_under(const std::string& root);
// The version part of the program's version text ("0.3a" of "Cassora 0.3a").
std::string program_version();
