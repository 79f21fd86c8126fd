#pragma once
#include <string>

// How every module reports a failure: the object that met it keeps one of
// these (or returns it), its operations return true on success, and the
// system's error number is read right where the failing call returned, not
// after a later close or cleanup has changed it.
struct Failure {
    std::string what;      // what failed: a file, a device, or empty when the owner says it
    std::string message;   // why, in the program's words; empty with no failure
    int error_number = 0;  // the system's reason (an errno value), or 0

    // True when something failed.
    explicit operator bool() const { return !message.empty() || error_number != 0; }
    // The system's words for error_number; empty when there is none.
    std::string system_reason() const;
    // The reason to show: the system's words, or the message when the system gave none.
    std::string reason() const { return error_number ? system_reason() : message; }
};

// A failure the program judged itself (a file it refuses), with no system reason.
Failure judged_failure(std::string message);

// A failure of what, with message and the system's error number as it
// stands now: call it straight after the failing call.
Failure system_failure(std::string what, std::string message = {});
