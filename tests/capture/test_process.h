#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Child processes for the capture tests: started in a session of their own
// (so with no terminal, hence no keyboard, unless given one), their output
// sent to files, waited for with a time limit.

struct ChildSetup {
    std::vector<std::string> args;             // args[0] is the program's path
    std::map<std::string, std::string> env;    // added to (or replacing in) this process's environment
    std::string stdout_path = "/dev/null";
    std::string stderr_path = "/dev/null";
    std::string terminal;                      // a pty slave to make the controlling terminal; empty: none
    bool background = false;                   // with a terminal: run in a process group that is not its foreground
};

struct ChildResult {
    bool exited = false;   // false: killed by a signal, or by the time limit
    int code = -1;         // exit status when exited
    bool timed_out = false;
};

// Starts the child; -1 when fork fails.
pid_t start_child(const ChildSetup& setup);
// Waits for the child, killing its process group when the time is up.
ChildResult wait_child(pid_t pid, std::chrono::milliseconds limit);
// Starts and waits.
ChildResult run_child(const ChildSetup& setup, std::chrono::milliseconds limit);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file_text(const std::string& path);
// Writes text to path; false on failure.
bool write_file_text(const std::string& path, const std::string& text);
// Writes bytes to path; false on failure.
bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Splits text into lines, without their newlines.
std::vector<std::string> split_lines(const std::string& text);

// A fresh directory under the system's temporary folder, removed when this
// goes out of scope unless the test failed (then kept, and named, for a look).
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // path/name.
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};
