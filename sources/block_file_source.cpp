#include "sources/block_file_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

#include "platform/stop_signal.h"
#include "platform/system.h"
#include "sources/standard_streams.h"

bool BlockFileSource::open_file(const char* name)
{
    if (names_standard_stream(name)) {
        file = stdin;
        owns_file_ = false;
        as_it_comes_ = true;
        return true;
    }
    if (handed_) {
        handed_ = false;
        if (!file)
            return fail(kCannotOpen, handed_error_);
        owns_file_ = true;
        as_it_comes_ = true;
        return true;
    }
    // Some systems open a folder like a file and then read nothing from it;
    // it is not a recording, so it is refused like a file that is not there.
    std::error_code ignored;
    const bool folder = name && std::filesystem::is_directory(name, ignored);
    errno = folder ? EISDIR : ENOENT;
    file = name && !folder ? std::fopen(name, "rb") : nullptr;
    if (!file)
        return fail(kCannotOpen, errno);
    owns_file_ = true;
    as_it_comes_ = !std::filesystem::is_regular_file(name, ignored);
    // The samples are read past stdio (read_input), which a stdio buffer would confuse.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return true;
}

void BlockFileSource::hand_first(std::vector<uint8_t> bytes)
{
    first_ = std::move(bytes);
    first_at_ = 0;
}

void BlockFileSource::hand_opened(FILE* opened, int error_number)
{
    close();
    file = opened;
    // Closed with the source even if it is never opened.
    owns_file_ = true;
    handed_ = true;
    handed_error_ = error_number;
}

size_t BlockFileSource::read_bytes(void* buffer, size_t size)
{
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t held = std::min(size, first_.size() - first_at_);
    if (held > 0)
        std::memcpy(out, first_.data() + first_at_, held);
    first_at_ += held;
    if (first_at_ == first_.size()) {
        first_.clear();
        first_at_ = 0;
    }
    return held + (held < size ? read_input(file, out + held, size - held) : 0);
}

void BlockFileSource::put_back(const uint8_t* bytes, size_t size)
{
    first_.erase(first_.begin(), first_.begin() + static_cast<std::ptrdiff_t>(first_at_));
    first_.insert(first_.begin(), bytes, bytes + size);
    first_at_ = 0;
}

bool BlockFileSource::allocate_samples()
{
    samples = new (std::nothrow) uint8_t[kBlockSamples];
    if (samples)
        return true;
    close();
    return fail(kNoMemory);
}

bool BlockFileSource::allocate_samples_and_frames(uint8_t*& frames, int32_t frame_bytes)
{
    if (!allocate_samples())
        return false;
    frames = new (std::nothrow) uint8_t[static_cast<size_t>(frame_bytes) * kBlockSamples];
    if (frames)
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
    if (file && owns_file_)
        std::fclose(file);
    file = nullptr;
    owns_file_ = false;
    return true;
}
