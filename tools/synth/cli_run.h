#pragma once

#include <ostream>

#include "synth/cli_options.h"

namespace synth {

// Reads the files, lays them out, applies the faults, lists and/or renders and writes.
// Messages go to err, the --list lines to out. Returns the exit status: 0 done, 1 a file
// could not be read or written, 2 a name, fault or cut that does not fit.
int run(const CliOptions& o, std::ostream& out, std::ostream& err);

}  // namespace synth
