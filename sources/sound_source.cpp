/*
 * Gives sources a sample-by-sample read loop, records why an open failed, and turns unsigned
 * samples signed in place.
 */
#include "sources/sound_source.h"

#include <utility>

size_t SoundSource::read(int8_t* out, size_t count)
{
    size_t n = 0;
    // Checks at_end before each sample, so a result shorter than count only comes at the end.
    while (n < count && !at_end())
        out[n++] = next_sample();
    return n;
}

bool SoundSource::fail(const char* message, int error_number)
{
    // A null message is stored as empty text.
    failure_ = {{}, message ? message : "", error_number};
    return false;
}

bool SoundSource::fail(Failure failure)
{
    failure_ = std::move(failure);
    return false;
}

uint8_t* unsigned_to_signed(uint8_t* buf, int32_t count)
{
    // Subtracting 128 modulo 256 is flipping the top bit.
    for (int32_t i = 0; i < count; ++i)
        buf[i] ^= 0x80;
    return buf;
}
