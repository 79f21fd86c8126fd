/*
 * Tells whether a name given for input or output means a standard stream, and reads the first
 * bytes of an input.
 */
#include "sources/standard_streams.h"

#include <cstring>

#include "platform/system.h"

bool names_standard_stream(const char* name)
{
    return name && std::strcmp(name, kStandardStream) == 0;
}

bool names_standard_output(const char* name)
{
    return names_standard_stream(name) ||
           (name && (std::strcmp(name, "/dev/stdout") == 0 || leads_to_standard_output(name)));
}

std::vector<uint8_t> read_head(FILE* file, size_t size)
{
    std::vector<uint8_t> head(size);
    // The vector shrinks to the count read_input reports, so a short input gives fewer bytes.
    head.resize(read_input(file, head.data(), size));
    return head;
}
