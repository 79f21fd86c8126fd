/*
 * Plays samples held in memory one at a time, or through the base read capped at piece samples a
 * call.
 */
#include "sources/memory_source.h"

#include "platform/stop_signal.h"

void MemorySource::set_samples(const int8_t* samples, size_t n, int32_t rate)
{
    data = samples;
    count = n;
    pos = 0;
    samples_read = 0;
    sample_rate = rate;
}

bool MemorySource::open(const char*)
{
    pos = 0;
    samples_read = 0;
    return true;
}

int8_t MemorySource::next_sample()
{
    ++samples_read;
    // Past the end pos stays put and -1 is returned, while samples_read still counts the call.
    if (pos >= count)
        return -1;
    return data[pos++];
}

bool MemorySource::at_end()
{
    // A stop request ends the stream early, as it does for the file sources.
    return pos >= count || stop_requested();
}

size_t MemorySource::read(int8_t* out, size_t wanted)
{
    // A smaller piece makes the caller loop, as it must for short reads from pipes.
    return SoundSource::read(out, wanted < piece ? wanted : piece);
}
