/*
 * Picks out one-byte data chunks, which no tape block can be.
 */
#include "tape/image_content.h"

#include "uef/uef_file.h"

bool is_dummy_byte(const UefChunk& chunk)
{
    return chunk.id == kChunkData && chunk.data.size() == 1;
}
