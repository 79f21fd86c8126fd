#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The version text: the help's usage line and the image's origin chunk.
constexpr char kVersionText[] = "Cassora 0.3a";

// Parser outcomes, which are also the exit codes when not kRun.
constexpr int kRun = 0;
constexpr int kShowHelp = 1;
constexpr int kInvalidOption = 2;

// Run settings that belong to the driver; the rest live with the modules that read them.
struct RunSettings {
    const char* input_name;                // the first recording named; null: capture from the sound card
    std::vector<const char*> input_names;  // every recording named, in order: recordings of one tape
    const char* output_name;               // the command-line word itself
    bool list_inputs;                      // -d list: list the sound inputs instead of converting
};
extern RunSettings settings;

// Sets every run setting from the words after argv[0], prints the help to out when asked or on a fault; returns kRun, kShowHelp or kInvalidOption.
int parse_command_line(int argc, char** argv, FILE* out = stdout);
// Writes the help text.
void print_help(FILE* out);
// After a parse whose status is kInvalidOption: the first word at fault, and why.
const std::string& command_line_fault();
