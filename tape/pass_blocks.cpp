/*
 * Gives each block's content and header small numbers shared by every recording, and turns each
 * place of a recording into slots. A good block becomes a new whole slot. A damaged block joins
 * the last damaged slot unless the headers show it is a different block.
 */
#include "tape/pass_blocks.h"

#include "tape/block_checks.h"

namespace {
int32_t intern(std::map<std::string, int32_t>& ids, std::string key)
{
    // emplace leaves an existing key unchanged, and a new key gets the size before insertion, so
    // ids run from 0 densely. For example, "A" gives 0, "B" gives 1, then "A" gives 0 again.
    const auto [at, added] = ids.emplace(std::move(key), static_cast<int32_t>(ids.size()));
    return at->second;
}
}  // namespace

int32_t BlockTable::header_of_block(const uint8_t* block, size_t length)
{
    const size_t name_length = tape_block_name_length(block, length);
    const size_t name_end = 1 + name_length;
    const int32_t number = tape_block_number(block, length, name_end);
    std::string name(reinterpret_cast<const char*>(block + 1), name_length);
    // The key is the name, a zero byte, then the number's low byte and the byte above it.
    std::string key = name;
    key += '\0';
    key += static_cast<char>(number & 0xFF);
    key += static_cast<char>(number >> 8);
    const size_t known = header_of.size();
    const int32_t header = intern(headers, std::move(key));
    // Only a header new to the table gets an id equal to header_of's old size. Pushing then keeps
    // header_of indexed by header id.
    if (static_cast<size_t>(header) == known) {
        const int32_t name_id = intern(names, name);
        header_of.push_back({std::move(name), name_id, number});
    }
    return header;
}

int32_t BlockTable::content_of_block(const uint8_t* block, size_t length)
{
    // The key is the block's bytes up to its content length, so identical bytes give one content
    // id.
    const size_t content_length = tape_block_content_length(block, length);
    return intern(contents, std::string(reinterpret_cast<const char*>(block), content_length));
}

bool BlockTable::header_precedes(int32_t a, int32_t b) const
{
    if (a == kNoBlock || b == kNoBlock)
        return false;
    return header(a).name_id == header(b).name_id && header(a).number < header(b).number;
}

void record_block(PassBlocks& pass, BlockTable& table, const TapePlace& place)
{
    const TapeBlock& block = place.block();
    const uint8_t* bytes = block.bytes();
    const size_t length = block.length();
    const double seconds = block.seconds();
    std::vector<TapeSlot>& slots = pass.slots;
    if (block.bad) {
        // Only a header that came through good is interned. A place then splits only when both
        // headers are known and differ: damaged headers 3, then 3, share one slot; 3, then 4, make
        // a new one; 3, then none, share.
        const int32_t header =
            tape_block_header_is_good(bytes, length) ? table.header_of_block(bytes, length) : kNoBlock;
        // Damaged blocks known to be different blocks are different places.
        if (slots.empty() || slot_is_whole(slots.back()) ||
            (header != kNoBlock && slot_header(slots.back()) != kNoBlock && slot_header(slots.back()) != header))
            slots.emplace_back();
        slots.back().damaged.push_back({pass.recording, seconds, block.end_seconds(), header, place.readings});
        return;
    }
    TapeSlot slot;
    slot.content = table.content_of_block(bytes, length);
    slot.header = table.header_of_block(bytes, length);
    slot.bytes.assign(bytes, bytes + length);
    slot.readings.push_back({pass.recording, seconds, block.end_seconds(), block.reading.decoder});
    slot.repaired_from = block.repaired_from;
    slot.bytes_by_vote = block.bytes_by_vote;
    slot.baud = block.reading.baud;
    slots.push_back(std::move(slot));
}

int32_t slot_header(const TapeSlot& slot)
{
    // For a damaged place, the first damaged reading with a known header wins.
    if (slot_is_whole(slot))
        return slot.header;
    for (const DamagedReading& d : slot.damaged)
        if (d.header != kNoBlock)
            return d.header;
    return kNoBlock;
}
