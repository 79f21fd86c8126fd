#pragma once

// The tapesynth command line, parsed into what to lay out, damage, render and write.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "synth/signal_options.h"
#include "synth/tape_layout.h"
#include "synth/wav_writer.h"

namespace synth {

enum class OutputFormat { Raw, Wav };

// One FILE argument: the tape file, with its contents still to be read when path is set.
struct FileArg {
    TapeFile file;
    std::string path;  // empty for inline text (contents already in file.data)
    uint8_t extra_flags = 0;
};

// A block-list fault, applied in command-line order; indices count the list as it stands.
struct Fault {
    enum class Kind { Corrupt, Drop, Repeat, Slow } kind;
    size_t first = 0;   // block (Corrupt, Drop) or FROM (Repeat)
    size_t second = 0;  // byte offset (Corrupt) or TO (Repeat)
};

struct CliOptions {
    std::string output;  // empty: --list only
    OutputFormat format = OutputFormat::Raw;
    bool is_signed = false;
    bool list = false;
    SignalOptions signal;  // carries the rate and the cut
    WavOptions wav;        // its sample_rate is taken from signal
    std::vector<FileArg> files;
    std::vector<Fault> faults;
};

struct ParseResult {
    std::optional<CliOptions> options;  // set when the command line is good
    bool help = false;                  // -h or --help was given
    std::string error;                  // why not, when neither of the above
};

// Parses the arguments after the program name.
ParseResult parse_command_line(std::span<const std::string> args);

// The usage message, ending in a newline.
std::string usage_text();

}  // namespace synth
