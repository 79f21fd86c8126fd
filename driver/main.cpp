#include "driver/run.h"
#include "sources/platform.h"

int main(int argc, char** argv)
{
    use_binary_standard_streams();
    return run_program(argc, argv);
}
