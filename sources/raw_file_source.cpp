/*
 * Reads headerless 8-bit files in blocks, turning unsigned bytes into signed samples in place.
 */
#include "sources/raw_file_source.h"

#include "platform/system.h"

RawFileSource::RawFileSource(int32_t rate, bool is_signed) : is_signed(is_signed)
{
    // The rate comes only from the caller, as nothing in the file gives it.
    sample_rate = rate;
}

bool RawFileSource::open(const char* name)
{
    if (!open_file(name) || !allocate_samples())
        return false;
    start();
    return true;
}

int32_t RawFileSource::read_samples()
{
    // A short count marks the end of the input.
    const auto count = static_cast<int32_t>(read_input(file, samples, kBlockSamples));
    if (!is_signed)
        unsigned_to_signed(samples, count);
    return count;
}
