#include "sources/block_file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/stop_signal.h"

bool BlockFileSource::open_file(const char* name)
{
    // Some systems open a folder like a file and then read nothing from it;
    // it is not a recording, so it is refused like a file that is not there.
    std::error_code ignored;
    const bool folder = name && std::filesystem::is_directory(name, ignored);
    errno = folder ? EISDIR : ENOENT;
    file = name && !folder ? std::fopen(name, "rb") : nullptr;
    if (!file)
        return fail(kCannotOpen, errno);
    // The samples are read past stdio (read_input), which a stdio buffer would confuse.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return true;
}

bool BlockFileSource::allocate_samples()
{
    samples = new (std::nothrow) uint8_t[kBlockSamples];
    if (samples)
        return true;
    close();
    return fail(kNoMemory);
}

void BlockFileSource::start()
{
    eof_seen = false;
    refill();
}

void BlockFileSource::refill()
{
    // After a stop request no more is read: from a pipe that has nothing more
    // to give, the read would wait for ever, and the stop with it.
    if (eof_seen || stop_requested()) {
        eof_seen = true;
        read_pos = -1;
        return;
    }
    read_pos = 0;
    sample_count = read_samples();
    // A short block, whether the end of the file or a failed read, is the last.
    if (sample_count < kBlockSamples)
        eof_seen = true;
    if (sample_count == 0)
        read_pos = -1;
}

int8_t BlockFileSource::next_sample()
{
    if (at_end())
        return -1;
    const uint8_t sample = samples[read_pos++];
    if (read_pos == sample_count)
        refill();
    return static_cast<int8_t>(sample);
}

size_t BlockFileSource::read(int8_t* out, size_t count)
{
    size_t n = 0;
    while (n < count && !at_end()) {
        const size_t run = std::min(count - n, static_cast<size_t>(sample_count - read_pos));
        std::memcpy(out + n, samples + read_pos, run);
        n += run;
        read_pos += static_cast<int32_t>(run);
        if (read_pos == sample_count)
            refill();
    }
    return n;
}

bool BlockFileSource::at_end()
{
    return (eof_seen && read_pos == -1) || stop_requested();
}

bool BlockFileSource::close()
{
    delete[] samples;
    samples = nullptr;
    if (file)
        std::fclose(file);
    file = nullptr;
    return true;
}
