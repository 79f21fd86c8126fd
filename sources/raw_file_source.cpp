#include "sources/raw_file_source.h"

bool RawFileSource::open(const char* name)
{
    if (!open_file(name, "could not open named file\n") || !allocate_samples())
        return false;
    start();
    return true;
}

int32_t RawFileSource::read_samples()
{
    const auto count = static_cast<int32_t>(std::fread(samples, 1, kBlockSamples, file));
    if (!is_signed)
        unsigned_to_signed(samples, count);
    return count;
}
