/*
 * Puts the standard streams into binary mode, then runs the program.
 */
#include "driver/run.h"
#include "platform/system.h"

int main(int argc, char** argv)
{
    use_binary_standard_streams();
    return run_program(argc, argv);
}
