/*
 * Builds Failure values, and gives the system's words for a stored error number.
 */
#include "platform/failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

std::string Failure::system_reason() const
{
    return error_number ? std::strerror(error_number) : "";
}

Failure system_failure(std::string what, std::string message)
{
    // Read before anything else can change it.
    const int error_number = errno;
    return {std::move(what), std::move(message), error_number};
}

Failure judged_failure(std::string message)
{
    return {{}, std::move(message), 0};
}
