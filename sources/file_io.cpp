/*
 * Gives 64-bit tell, seek and skip by mapping to the platform's large-file calls.
 */
#include "sources/file_io.h"

#include <limits>

#ifdef _WIN32
#define cassora_fseek _fseeki64
#define cassora_ftell _ftelli64
#else
#include <sys/types.h>
#define cassora_fseek fseeko
#define cassora_ftell ftello
#endif

int64_t file_tell(FILE* file)
{
    return static_cast<int64_t>(cassora_ftell(file));
}

bool file_seek_to(FILE* file, int64_t position)
{
    return cassora_fseek(file, position, SEEK_SET) == 0;
}

bool file_skip(FILE* file, uint64_t count)
{
    // Each seek offset must fit a signed 64-bit value; a count of 3 GiB moves in three 1 GiB
    // steps.
    constexpr uint64_t kStep = uint64_t{1} << 30;
    while (count > 0) {
        const uint64_t part = count < kStep ? count : kStep;
        if (cassora_fseek(file, static_cast<int64_t>(part), SEEK_CUR) != 0)
            return false;
        count -= part;
    }
    return true;
}
