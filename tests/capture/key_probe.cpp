// Reads the console keyboard as a capture does, for the console keys tests:
// prints "started", then "key N" for each key read, then "stop" once a stop
// key (Escape, Q, q) or a stop signal came, or "end" after the given number
// of milliseconds; then returns from main, as the program does.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/capture_device.h"
#include "platform/console_keys.h"
#include "platform/stop_signal.h"
#include "platform/system.h"

int main(int argc, char** argv)
{
    const long limit_ms = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 60000;
    install_stop_handlers();
    const ConsoleKeys& keys = console_platform();
    // The first look takes the terminal (when there is one), so "started" means it is in use.
    keys.key_waiting();
    std::puts("started");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (keys.key_waiting()) {
            const int key = keys.read_key();
            std::printf("key %d\n", key);
            std::fflush(stdout);
            if (key == 27 || key == 'Q' || key == 'q')
                break;
        }
        if (stop_requested())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::puts(std::chrono::steady_clock::now() < deadline ? "stop" : "end");
    return 0;
}
