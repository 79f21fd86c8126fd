#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "driver/settings.h"

// The version text: the help's usage line and the image's origin chunk.
constexpr char kVersionText[] = "Cassora 0.3a";

// Parser outcomes.
constexpr int kRun = 0;
constexpr int kShowHelp = 1;       // the line cannot run as it stands: the help, exit code 1
constexpr int kInvalidOption = 2;  // a fault: INVALID OPTION and the help, exit code 2
constexpr int kHelpAsked = 3;      // -h or --help: the help, exit code 0

// What a command line asks for.
struct CommandLine {
    int status = kRun;  // kRun, kShowHelp or kInvalidOption
    Settings settings;
    std::string fault;          // with kInvalidOption: the first word at fault, and why
    bool show_version = false;  // --version or -V anywhere: the version line, whatever else the line says
    // Names given without -i or -o: what was probably meant, for standard error; empty: none.
    std::string stray_words;

    // The exit code of a line that does not run: the help asked for is a success.
    int exit_code() const { return status == kHelpAsked ? 0 : status; }
};

// Reads the words after argv[0] into settings (whose names point into argv, so argv
// must outlive them); prints the help to out when asked or on a fault.
CommandLine parse_command_line(int argc, char** argv, FILE* out = stdout);
// Writes the help text.
void print_help(FILE* out);
// The --version line, without its end: the version and the libraries built with.
std::string version_line();
