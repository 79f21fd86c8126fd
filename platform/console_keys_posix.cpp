// The console keyboard on POSIX systems: the controlling terminal (/dev/tty),
// whatever standard input is, switched to non-canonical mode without echo
// while the program runs in the foreground and restored at exit. No
// terminal: no keyboard.
//
// A job in the background must neither set nor read its terminal: the kernel
// would stop it (SIGTTOU, SIGTTIN) and a capture started with '&' would hang.
// So the terminal is only touched while this process group is the
// terminal's foreground group, and the keyboard counts as absent meanwhile.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/console_keys.h"

namespace {
// An escape sequence's bytes follow its ESC at once; a lone Escape has nothing after it.
constexpr int kSequenceWaitMs = 30;

struct Terminal {
    int fd = -1;
    bool tried = false;
    bool raw = false;  // our mode is set (as far as we know)
    termios saved{};
};
Terminal terminal;

// Set on SIGCONT: after a stop the shell may have put its own mode back, or moved us to the background.
std::atomic<bool> continued{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_continue(int)
{
    continued.store(true, std::memory_order_relaxed);
}

bool in_foreground()
{
    return tcgetpgrp(terminal.fd) == getpgrp();
}

// tcsetattr with SIGTTOU held off, so that a move to the background just before cannot stop us here; false on failure.
bool set_mode(const termios& mode)
{
    sigset_t ttou;
    sigset_t old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    const bool set = tcsetattr(terminal.fd, TCSANOW, &mode) == 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return set;
}

void restore_terminal()
{
    if (terminal.fd < 0)
        return;
    // In the background the terminal is the shell's again; its mode is not ours to put back.
    if (terminal.raw && in_foreground())
        set_mode(terminal.saved);
    close(terminal.fd);
    terminal.fd = -1;
    terminal.raw = false;
}

bool open_terminal()
{
    if (terminal.tried)
        return terminal.fd >= 0;
    terminal.tried = true;
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (tcgetattr(fd, &terminal.saved) != 0) {
        close(fd);
        return false;
    }
    terminal.fd = fd;
    std::atexit(restore_terminal);
    struct sigaction current = {};
    if (sigaction(SIGCONT, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction action = {};
        action.sa_handler = on_continue;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGCONT, &action, nullptr);
    }
    return true;
}

// True when keys can be read now: the terminal exists, we are in the foreground and our mode is set.
bool ensure_terminal()
{
    if (!open_terminal())
        return false;
    if (terminal.raw && !continued.exchange(false, std::memory_order_relaxed))
        return true;
    terminal.raw = false;
    if (!in_foreground())
        return false;
    termios raw = terminal.saved;
    // Keys arrive one by one and unechoed; Ctrl+C still raises SIGINT.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (!set_mode(raw)) {
        // A terminal that refuses the mode gives no keys one by one: treat it as none.
        close(terminal.fd);
        terminal.fd = -1;
        return false;
    }
    terminal.raw = true;
    return true;
}

bool byte_waiting(int timeout_ms)
{
    pollfd p{terminal.fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

bool present()
{
    return open_terminal();
}

bool key_waiting()
{
    // poll() is allowed in the background too; only reading and setting the mode are not.
    return ensure_terminal() && byte_waiting(0);
}

int read_key()
{
    if (!ensure_terminal() || !in_foreground())
        return -1;
    unsigned char c = 0;
    if (read(terminal.fd, &c, 1) != 1)
        return -1;
    if (c != kKeyEscape || !byte_waiting(kSequenceWaitMs))
        return c;
    // An arrow or function key: swallow the whole sequence; it is not a stop.
    unsigned char rest[16];
    while (byte_waiting(kSequenceWaitMs) && read(terminal.fd, rest, sizeof rest) > 0) {
    }
    return 0;
}
}  // namespace

const ConsoleKeys& console_platform()
{
    static const ConsoleKeys keys{present, key_waiting, read_key};
    return keys;
}
