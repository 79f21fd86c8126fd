#pragma once
#include <termios.h>

#include <string>

// A pseudo-terminal for the tests that need a terminal (POSIX): the test
// holds both ends, gives the slave's name to a child (ChildSetup::terminal,
// and its output paths), types on the master and reads what the child drew.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // True when both ends are open.
    bool ok() const { return slave >= 0; }
    // Types bytes as a keyboard would; false when they could not all be written.
    bool type(const std::string& bytes) const;
    // The terminal's mode now.
    termios mode() const;
    // Everything the terminal was sent so far (and not read before), without waiting.
    std::string drain();

    int master = -1;
    // Held open by the test so that the terminal's mode can be read at any time.
    int slave = -1;
    std::string name;  // the slave's path
};
