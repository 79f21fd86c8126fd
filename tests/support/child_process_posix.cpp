/*
 * Starts test children on POSIX and waits for them. start_child builds the argument and
 * environment arrays in the parent and forks. The child starts a new session, points its standard
 * streams at the requested files or terminal, and execs. wait_child polls with a time limit and
 * kills the whole group when the limit runs out. The child itself can report these exit codes: 126
 * when setup fails, 127 when exec fails, and, when run in the background, 125 if the terminal
 * stopped the program or 124 if a signal killed it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/child_process.h"
#include "tests/support/polling.h"

extern char** environ;

namespace {
// Copies this process's environment into a map, dropping entries that have no '=', then lets extra
// override or add names; the output comes out sorted by name.
std::vector<std::string> merged_environment(const std::map<std::string, std::string>& extra)
{
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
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

// The pointers point into strings, so strings must outlive them and must not change size; the
// trailing null is the end marker that execve needs.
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
    // setsid makes the child a session and group leader with no controlling terminal. This lets
    // kill(-pid) reach its group, and it lets the first terminal the child opens become its
    // controlling terminal.
    setsid();
    // An ignored SIGPIPE would stay ignored across exec, hiding a death by it.
    struct sigaction pipe_default = {};
    pipe_default.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &pipe_default, nullptr);
    const int out =
        setup.stdout_fd >= 0 ? setup.stdout_fd : open(setup.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(setup.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0)
        _exit(126);
    if (!setup.terminal.empty()) {
        // The first terminal a session leader opens becomes its controlling terminal.
        const int tty = open(setup.terminal.c_str(), O_RDWR);
        if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) < 0)
            _exit(126);
        // The terminal takes the place of /dev/null as standard input.
        close(in);
        in = tty;
    }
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
            // The wait is retried until waitpid succeeds. WUNTRACED also reports a stop, such as
            // the one the terminal sends to a background group that reads it.
            while (waitpid(program, &status, WUNTRACED) < 0) {
            }
            if (WIFSTOPPED(status)) {  // stopped by the terminal: report it and end it
                kill(program, SIGKILL);
                _exit(125);
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 124);
        }
        // The grandchild leaves the leader's foreground group for a new group of its own before
        // exec.
        setpgid(0, 0);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}
}  // namespace

pid_t start_child(const ChildSetup& setup)
{
    // Both arrays are built before fork, so the child does no allocation.
    std::vector<std::string> args = setup.args;
    std::vector<std::string> env = merged_environment(setup.env);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    // Buffered stdio output is flushed first so that it is not written twice, once by each process
    // after fork.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
        become(setup, argv.data(), envp.data());
    return pid;
}

ChildResult wait_child(pid_t pid, std::chrono::milliseconds limit, const std::function<void()>& meanwhile)
{
    ChildResult result;
    if (pid <= 0)
        return result;
    int status = 0;
    pid_t done = 0;
    const bool ended = wait_until(
        [&] {
            if (meanwhile)
                meanwhile();
            // With WNOHANG, waitpid returns 0 while the child still runs; its pid, or -1, ends the
            // polling.
            return (done = waitpid(pid, &status, WNOHANG)) != 0;
        },
        limit, std::chrono::milliseconds(5));
    if (!ended) {
        result.timed_out = true;
        kill(-pid, SIGKILL);  // its session's group: the program too, if it runs in its own
        kill(pid, SIGKILL);
        // Reaping the killed child keeps it from lingering as a zombie.
        waitpid(pid, &status, 0);
        return result;
    }
    // done is -1 when waitpid failed; the result then reports neither an exit nor a timeout.
    if (done != pid)
        return result;
    result.exited = WIFEXITED(status);
    result.code = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}

ChildResult run_child(const ChildSetup& setup, std::chrono::milliseconds limit)
{
    return wait_child(start_child(setup), limit);
}
