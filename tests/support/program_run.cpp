/*
 * Runs the program whose path the CASSORA_BINARY macro gives.
 */
#include "tests/support/program_run.h"

ProgramRun run_cassora(const std::vector<std::string>& args)
{
    return run_program(CASSORA_BINARY, args);
}
