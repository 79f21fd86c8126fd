/*
 * Opens a POSIX pseudo-terminal pair and holds both descriptors. Keystrokes are written to the
 * master, and drain reads back from the master, without blocking, whatever the slave side was
 * sent.
 */
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/pseudo_terminal.h"

PseudoTerminal::PseudoTerminal()
{
    // O_NOCTTY keeps either end from becoming the test process's controlling terminal.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // If any step fails, slave stays -1, so ok() is false; a master that did open is still closed
    // by the destructor.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return;
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);
}

PseudoTerminal::~PseudoTerminal()
{
    if (slave >= 0)
        close(slave);
    if (master >= 0)
        close(master);
}

bool PseudoTerminal::type(const std::string& bytes) const
{
    return write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

termios PseudoTerminal::mode() const
{
    termios t{};
    tcgetattr(slave, &t);
    return t;
}

std::string PseudoTerminal::drain()
{
    std::string text;
    char chunk[4096];
    for (;;) {
        // A zero timeout makes poll only check, so the loop ends as soon as nothing is waiting and
        // drain never blocks.
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            break;
        const ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0)
            break;
        text.append(chunk, static_cast<size_t>(got));
    }
    return text;
}
