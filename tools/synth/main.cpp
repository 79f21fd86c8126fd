// tapesynth: writes a synthetic cassette recording of the given files.

#include <iostream>
#include <string>
#include <vector>

#include "synth/cli_options.h"
#include "synth/cli_run.h"

int main(int argc, char** argv)
{
    // Skips argv[0] when there is one; argc 0 gives an empty list.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const synth::ParseResult parsed = synth::parse_command_line(args);
    if (parsed.help) {
        std::cout << synth::usage_text();
        return 0;
    }
    // A parse error prints the message and then the usage to stderr, and exits with 2, the same
    // status run gives for bad options.
    if (!parsed.options) {
        std::cerr << "tapesynth: " << parsed.error << "\n\n" << synth::usage_text();
        return 2;
    }
    return synth::run(*parsed.options, std::cout, std::cerr);
}
