#pragma once
#include <string>

// When no tape block was read whole, the one piece of advice likeliest to
// help, in a line of its own, from what the run used and what it saw.
std::string no_block_remedy();
