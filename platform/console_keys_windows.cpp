// The console keyboard on Windows, through the C runtime's console functions:
// they read the console itself, whatever standard input is, and without echo.
// No console: no key is ever waiting.
#include <conio.h>
#include <windows.h>

#include "platform/console_keys.h"

namespace {
// An arrow or function key comes as one of these, then its own code.
constexpr int kExtendedPrefix = 0x00;
constexpr int kExtendedPrefixAlt = 0xE0;
// Extended keys are handed on above the range of plain keys, so none is a stop key.
constexpr int kExtendedBase = 0x100;

bool present()
{
    // The console's own input, which the C runtime's key functions read.
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE)
        return false;
    DWORD mode = 0;
    const bool console = GetConsoleMode(input, &mode) != 0;
    CloseHandle(input);
    return console;
}

bool key_waiting()
{
    return _kbhit() != 0;
}

int read_key()
{
    if (!_kbhit())
        return -1;
    const int key = _getch();
    if (key != kExtendedPrefix && key != kExtendedPrefixAlt)
        return key;
    // The second code is waiting already; take it so it is not read as a key of its own.
    return _kbhit() ? kExtendedBase + _getch() : kExtendedBase;
}
}  // namespace

const ConsoleKeys& console_platform()
{
    static const ConsoleKeys keys{present, key_waiting, read_key};
    return keys;
}
