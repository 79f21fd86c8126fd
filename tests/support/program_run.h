#pragma once
#include <cstddef>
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
// The longest name a file in folder may have, by the platform's rule: on
// Windows what MAX_PATH (259 characters and a NUL) leaves of the whole path,
// at most 255; elsewhere the file system's.
size_t longest_name_in(const std::string& folder);
// True where the tests can encode MP3 with lame (a Linux tool here).
bool lame_available();
// True when xmllint finds the file well-formed XML; true without looking
// where the platform has no xmllint (Windows).
bool xml_well_formed(const std::string& path);
// Quotes a word for the shell (or, on Windows, for the program's C runtime).
std::string shell_quote(const std::string& word);
