#pragma once
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Child processes for the tests that drive terminals, signals and pipes
// (POSIX): started in a session of their own (so with no terminal, hence no
// keyboard, unless given one), SIGPIPE as a shell leaves it (ending the
// program), their output sent to files, waited for with a time limit.

struct ChildSetup {
    std::vector<std::string> args;           // args[0] is the program's path
    std::map<std::string, std::string> env;  // added to (or replacing in) this process's environment
    std::string stdout_path = "/dev/null";
    int stdout_fd = -1;  // when set, standard output instead of stdout_path (the test closes its own copy)
    std::string stderr_path = "/dev/null";
    std::string terminal;     // a pty slave to make the controlling terminal; empty: none
    bool background = false;  // with a terminal: run in a process group that is not its foreground
};

struct ChildResult {
    bool exited = false;  // false: killed by a signal, or by the time limit
    int code = -1;        // exit status when exited
    bool timed_out = false;
};

// Starts the child; -1 when fork fails.
pid_t start_child(const ChildSetup& setup);
// Waits for the child, killing its process group when the time is up;
// meanwhile, when given, is called at every look (to drain a terminal the child writes to).
ChildResult wait_child(pid_t pid, std::chrono::milliseconds limit, const std::function<void()>& meanwhile = nullptr);
// Starts and waits.
ChildResult run_child(const ChildSetup& setup, std::chrono::milliseconds limit);
