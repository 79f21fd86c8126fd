/*
 * Turns tape files into the byte images of their blocks. layout_file cuts a file's data into
 * pieces of up to 256 bytes, and for each piece it writes the sync byte, the name and its zero
 * terminator, the little-endian header fields, a header CRC, then the data and a data CRC.
 * layout_tape runs layout_file over each file in turn and joins the results. data_length gets a
 * block's data size back from its byte count and name length alone.
 */
#include "synth/tape_layout.h"
#include "synth/le_bytes.h"

#include <algorithm>
#include <stdexcept>

#include "synth/crc16.h"

namespace synth {
namespace {

// CRCs go high byte first, unlike every other field.
void put_crc(std::vector<uint8_t>& out, size_t from)
{
    // The CRC covers everything from from to the current end of out, so each call has to come
    // right after the bytes it guards are pushed.
    const uint16_t crc = crc16(out.data() + from, out.size() - from);
    out.push_back(static_cast<uint8_t>(crc >> 8));
    out.push_back(static_cast<uint8_t>(crc & 0xFF));
}

}  // namespace

std::vector<Block> layout_file(const TapeFile& f, uint8_t extra_flags)
{
    if (f.name.find('\0') != std::string::npos) {
        throw std::invalid_argument("tape file name contains a zero byte");
    }
    // Ceiling division, with at least one block so that an empty file still gets a header: 600
    // bytes give (600 + 255) / 256 = 3 blocks, and 0 bytes give max(1, 0) = 1.
    const size_t count = std::max<size_t>(1, (f.data.size() + kMaxBlockData - 1) / kMaxBlockData);
    // The block number field is 16 bits wide, so numbers 0..65535 fit, which is 65536 blocks at
    // most.
    if (count > 0x10000)
        throw std::invalid_argument("tape file needs more than 65536 blocks");

    std::vector<Block> blocks;
    blocks.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t start = i * kMaxBlockData;
        // Every block but the last takes the full 256 bytes; 600 bytes give lengths 256, 256 and
        // 88. For an empty file start is 0, so length is 0.
        const size_t length = std::min(kMaxBlockData, f.data.size() - start);
        const bool last = i + 1 == count;

        Block b;
        b.name = f.name;
        b.number = static_cast<int>(i);
        b.last = last;
        std::vector<uint8_t>& out = b.bytes;
        out.reserve(f.name.size() + kBlockOverhead + length);
        out.push_back(kSyncByte);
        out.insert(out.end(), f.name.begin(), f.name.end());
        out.push_back(0);
        put32(out, f.load_address);
        put32(out, f.exec_address);
        put16(out, static_cast<uint32_t>(i));
        put16(out, static_cast<uint32_t>(length));
        out.push_back(static_cast<uint8_t>((last ? kLastBlockFlag : 0) | extra_flags));
        put32(out, f.next_address);
        // Offset 1 skips the sync byte, so the header CRC runs from the first name character
        // through the next-address field.
        put_crc(out, 1);
        // The start is taken before the data goes in, so the second CRC covers only the data; an
        // empty block still gets a CRC over zero bytes.
        const size_t data_start = out.size();
        out.insert(out.end(), f.data.begin() + static_cast<std::ptrdiff_t>(start),
                   f.data.begin() + static_cast<std::ptrdiff_t>(start + length));
        put_crc(out, data_start);
        blocks.push_back(std::move(b));
    }
    return blocks;
}

std::vector<Block> layout_tape(const std::vector<TapeFile>& files)
{
    std::vector<Block> blocks;
    for (const TapeFile& f : files) {
        std::vector<Block> more = layout_file(f);
        blocks.insert(blocks.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return blocks;
}

size_t data_length(const Block& b)
{
    // A block shorter than its name plus the 23 fixed bytes reports 0 instead of wrapping the
    // unsigned subtraction.
    const size_t fixed = b.name.size() + kBlockOverhead;
    return b.bytes.size() > fixed ? b.bytes.size() - fixed : 0;
}

}  // namespace synth
