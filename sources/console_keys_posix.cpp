// The console keyboard on POSIX systems: the controlling terminal (/dev/tty),
// whatever standard input is, switched to non-canonical mode without echo
// while the program runs and restored at exit. No terminal: no keyboard.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "sources/capture_device.h"

namespace {
constexpr int kEscape = 27;
// An escape sequence's bytes follow its ESC at once; a lone Escape has nothing after it.
constexpr int kSequenceWaitMs = 30;

struct Terminal {
    int fd = -1;
    bool tried = false;
    termios saved{};
};
Terminal terminal;

void restore_terminal()
{
    if (terminal.fd >= 0) {
        tcsetattr(terminal.fd, TCSANOW, &terminal.saved);
        close(terminal.fd);
        terminal.fd = -1;
    }
}

bool ensure_terminal()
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
    termios raw = terminal.saved;
    // Keys arrive one by one and unechoed; Ctrl+C still raises SIGINT.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
        close(fd);
        return false;
    }
    terminal.fd = fd;
    std::atexit(restore_terminal);
    return true;
}

bool byte_waiting(int timeout_ms)
{
    pollfd p{terminal.fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN);
}

bool key_waiting()
{
    return ensure_terminal() && byte_waiting(0);
}

int read_key()
{
    if (!ensure_terminal())
        return -1;
    unsigned char c = 0;
    if (read(terminal.fd, &c, 1) != 1)
        return -1;
    if (c != kEscape || !byte_waiting(kSequenceWaitMs))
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
    static const ConsoleKeys keys{key_waiting, read_key};
    return keys;
}
