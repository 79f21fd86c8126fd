#include "sources/sound_source.h"

SoundSource* current_source = nullptr;
const char* error_message = nullptr;
int error_number = 0;

uint8_t* unsigned_to_signed(uint8_t* buf, int32_t count)
{
    // Subtracting 128 modulo 256 is flipping the top bit.
    for (int32_t i = 0; i < count; ++i)
        buf[i] ^= 0x80;
    return buf;
}
