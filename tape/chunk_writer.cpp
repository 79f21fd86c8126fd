#include "tape/chunk_writer.h"

#include "uef/uef_file.h"

void ChunkWriter::set_payload(uint16_t value)
{
    chunk_payload[0] = static_cast<uint8_t>(value);
    chunk_payload[1] = static_cast<uint8_t>(value >> 8);
}

void ChunkWriter::write_chunk(uint16_t id, uint32_t length, const void* data)
{
    if (image)
        image->write_chunk(id, length, data);
}

void ChunkWriter::write_carrier(uint16_t cycles)
{
    set_payload(cycles);
    write_chunk(kChunkCarrier, sizeof chunk_payload, chunk_payload);
}

void ChunkWriter::write_gap()
{
    write_chunk(kChunkGap, sizeof chunk_payload, chunk_payload);
}

void ChunkWriter::write_leadin()
{
    if (leadin_style == kLeadinLong) {
        write_carrier(kLongLeadinCycles);
        return;
    }
    // Any style but long gets the dummy byte, as the command line only ever sets 0 or 1.
    write_carrier(kShortLeadinCycles);
    write_chunk(kChunkData, 1, &kDummyByte);
    write_carrier(kShortLeadinCycles);
}

void ChunkWriter::write_file_start(bool first_file)
{
    if (!first_file) {
        write_carrier(kTrailerCycles);
        write_gap();
    }
    write_leadin();
}

void ChunkWriter::write_block_tone()
{
    write_carrier(kInterBlockCycles);
}

void ChunkWriter::write_tape_block(const uint8_t* bytes, size_t length, int32_t baud)
{
    // An emulator plays every data chunk at the rate the last encoding chunk named, 1200 before any.
    if (baud != baud_) {
        const uint8_t payload[2] = {static_cast<uint8_t>(baud), static_cast<uint8_t>(baud >> 8)};
        write_chunk(kChunkBaudRate, sizeof payload, payload);
        baud_ = baud;
    }
    write_chunk(kChunkData, static_cast<uint32_t>(length), bytes);
}

void ChunkWriter::write_closing_chunks()
{
    write_chunk(kChunkCarrier, sizeof chunk_payload, chunk_payload);
    write_gap();
}
