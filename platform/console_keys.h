#pragma once

// The console keyboard, one backend file per platform: how a capture hears
// its stop key whatever standard input is.

// The key code of Escape, a stop key.
constexpr int kKeyEscape = 27;

// The console keyboard, whatever standard input is.
struct ConsoleKeys {
    // True when there is a console keyboard at all (it may still be someone else's just now).
    bool (*present)();
    // True when a key is waiting; never blocks. False when there is no console.
    bool (*key_waiting)();
    // Reads one waiting key without echo: its code, or -1.
    int (*read_key)();
};

// The console of this platform.
const ConsoleKeys& console_platform();
