#include <string>

#include "sources/sndfile_source.h"

// A build without libsndfile (Windows: Debian ships none built for it) names
// what the file is and what to save it as.
bool SndfileSource::open(const char* name)
{
    if (!open_file(name))
        return false;
    close();
    return fail(
        judged_failure(std::string(kind_name(kind)) +
                       " recordings are not read on Windows (save this one as a WAV file and give that with -i)"));
}

bool SndfileSource::close()
{
    return BlockFileSource::close();
}

int32_t SndfileSource::read_samples()
{
    return 0;
}

bool sndfile_available()
{
    return false;
}

std::string formats_read()
{
    return "WAV recordings, CSW files and raw 8-bit samples (not FLAC, AIFF, Ogg or MP3: save those as WAV)";
}
