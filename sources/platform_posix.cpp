/*
 * POSIX hooks: SIGINT and SIGTERM set the stop flag, standard streams need no binary mode, and
 * file positions go through fseeko and ftello.
 */
#include "sources/platform.h"

#include <signal.h>
#include <sys/types.h>

#include "sources/stop_signal.h"

namespace {
extern "C" void on_stop_signal(int)
{
    request_stop();
}
}  // namespace

void install_stop_handlers()
{
    // Zeroed so every field not set below keeps its default.
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read of a FIFO returns so the stop is seen.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// POSIX streams make no text and binary distinction, so nothing needs changing.
void use_binary_standard_streams() {}

int64_t file_tell(FILE* file)
{
    return static_cast<int64_t>(ftello(file));
}

bool file_seek_to(FILE* file, int64_t position)
{
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool file_skip(FILE* file, uint32_t count)
{
    // Relative to the current position, so the skip moves forward by count bytes.
    return fseeko(file, static_cast<off_t>(count), SEEK_CUR) == 0;
}
