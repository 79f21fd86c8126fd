/*
 * Starts each test child with fork and execve and waits for it with a deadline; also holds small
 * file helpers and a scratch directory. start_child builds the argument and environment arrays in
 * the parent before forking, so the child, in become, only opens files, moves descriptors and
 * execs. wait_child polls with WNOHANG until the child ends or the limit passes, and on timeout
 * kills the child's whole process group. The child itself exits 126 when its setup fails and 127
 * when execve fails. With background set, it exits 125 when the program is stopped and 124 when
 * the program is ended by a signal.
 */
#include "test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The process's own environment, which merged_environment takes as the base that ChildSetup::env
// overrides.
extern char** environ;

namespace {
// Builds NAME=value strings from this process's environment with extra laid over it. A std::map
// keys them, so a name found in both keeps extra's value, and the result has each name once,
// sorted by name.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        // An entry without '=' is dropped. The name ends at the first '=', so the value may hold
        // more: "A=b=c" gives name A and value "b=c".
        const char* eq = std::strchr(*e, '=');
        if (eq)
            all[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : extra)
        all[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : all)
        out.push_back(name + "=" + value);
    return out;
}

// Returns pointers into strings' own buffers, ended by a null entry, as execve wants them. They
// stay valid only while strings lives unchanged, so the caller keeps both vectors alive until the
// fork.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child, after fork: only async-signal-safe calls.
[[noreturn]] void become(const ChildSetup& setup, char* const* argv, char* const* envp)
{
    // The new session detaches the child from the test's terminal, so without setup.terminal it
    // has none. It also makes the child a group leader whose group id is its pid, which
    // wait_child's kill(-pid) relies on.
    setsid();
    const int out = open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(setup.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    // Exit code 126 tells the waiting test that the setup failed before any exec.
    if (out < 0 || err < 0 || in < 0)
        _exit(126);
    if (!setup.terminal.empty()) {
        // The first terminal a session leader opens becomes its controlling terminal.
        const int tty = open(setup.terminal.c_str(), O_RDWR);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) < 0)
            _exit(126);
        // The terminal replaces /dev/null as standard input.
        close(in);
        in = tty;
    }
    // These descriptors are set before the background fork below, so the leader and the program
    // share the same files and terminal.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (setup.background) {
        // The session leader keeps the foreground; the program runs in a group of its own.
        const pid_t program = fork();
        if (program < 0)
            _exit(126);
        if (program > 0) {
            int status = 0;
            // WUNTRACED makes waitpid also report the program when it is stopped, as happens to a
            // background group that touches its terminal. The empty loop repeats only while
            // waitpid fails.
            while (waitpid(program, &status, WUNTRACED) < 0) {
            }
            if (WIFSTOPPED(status)) {  // stopped by the terminal: report it and end it
                kill(program, SIGKILL);
                _exit(125);
            }
            // The leader passes the program's exit status on, so wait_child sees it as the child's
            // own; a program ended by a signal gives 124.
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
        }
        // In the program: a group of its own, so the leader's group stays in the terminal's
        // foreground.
        setpgid(0, 0);
    }
    // argv[0] is used as a path as it stands; execve does no PATH search.
    execve(argv[0], argv, envp);
    // Reached only when execve fails.
    _exit(127);
}
}  // namespace

pid_t start_child(const ChildSetup& setup)
{
    // The copy gives pointers() writable buffers, since setup is const.
    std::vector<std::string> args = setup.args;
    std::vector<std::string> env = merged_environment(setup.env);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    // Every C stream is flushed before the fork, so the child starts with no buffered output
    // copied from the parent.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        become(setup, argv.data(), envp.data());
    // In the parent this is the child's pid, or -1 when fork failed.
    return pid;
}

// Polls every 5 ms rather than blocking, so that the deadline can be checked. A pid of 0 or less,
// as after a failed fork, gives the default result: exited false, code -1, timed_out false.
ChildResult wait_child(pid_t pid, std::chrono::milliseconds limit)
{
    ChildResult result;
    if (pid <= 0)
        return result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        // If waitpid fails, for example because pid is not this process's child, the default
        // result comes back with timed_out false.
        if (done < 0)
            return result;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timed_out = true;
            kill(-pid, SIGKILL);  // its session's group: the program too, if it runs in its own
            kill(pid, SIGKILL);
            // Reaping the child here leaves no zombie; the result keeps exited false and code -1.
            waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal gives exited false and code -1.
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}

ChildResult run_child(const ChildSetup& setup, std::chrono::milliseconds limit)
{
    // A -1 from start_child passes straight to wait_child, which returns the default result.
    return wait_child(start_child(setup), limit);
}

std::optional<std::string> read_file_text(const std::string& path)
{
    // Binary mode keeps every byte, so no line endings are translated.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_file_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A failed open leaves the stream failed, so this one flag covers both the open and the write.
    return static_cast<bool>(out.flush());
}

bool write_file_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// getline drops each '\n'. A last line with no newline is still kept, and a trailing newline adds
// no empty line: "a\nb\n" gives {"a", "b"}.
std::vector<std::string> split_lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

ScratchDir::ScratchDir()
{
    // mkdtemp fills in the trailing XXXXXX in place and creates the directory. On failure path
    // stays empty, and the destructor then does nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "cassora-capture-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        path = pattern;
}

ScratchDir::~ScratchDir()
{
    if (path.empty())
        return;
    // HasFailure looks at the running test, so a failed test's files are left where they are and
    // their place is printed.
    if (::testing::Test::HasFailure()) {
        std::fprintf(stderr, "files kept in %s\n", path.c_str());
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}
