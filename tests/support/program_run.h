#pragma once
#include <string>
#include <vector>

// Runs the built programs as children, one file per platform.

// What a run of a program left.
struct ProgramRun {
    int exit_code;
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs program with args (no standard input) and collects its output.
ProgramRun run_program(const std::string& program, const std::vector<std::string>& args);
// How a program's standard input is given the bytes of a file.
enum class Feed { kFile, kPipe };
// Runs program with args, its standard input the file input (kFile) or a
// pipe that the file's bytes are written into (kPipe), and collects its output.
ProgramRun run_program_fed(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                           Feed feed);
// Runs the built cassora with args.
ProgramRun run_cassora(const std::vector<std::string>& args);
// Runs a command line through the shell; returns its exit code.
int run_shell(const std::string& command);
// True when the system's own gzip accepts the file as whole (gzip -t); true
// without looking where the platform has no gzip.
bool system_gzip_accepts(const std::string& path);
// Quotes a word for the shell (or, on Windows, for the program's C runtime).
std::string shell_quote(const std::string& word);
