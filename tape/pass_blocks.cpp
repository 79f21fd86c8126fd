#include "tape/pass_blocks.h"

#include "decoder/block_capture.h"
#include "tape/block_checks.h"

PassBlocks pass_blocks;

namespace {
int32_t intern(std::map<std::string, int32_t>& ids, std::string key)
{
    const auto [at, added] = ids.emplace(std::move(key), static_cast<int32_t>(ids.size()));
    return at->second;
}

// The header of a block whose header came through whole.
int32_t header_of_block(const uint8_t* block, size_t length)
{
    const size_t name_length = tape_block_name_length(block, length);
    const size_t name_end = 1 + name_length;
    const int32_t number = tape_block_number(block, length, name_end);
    std::string name(reinterpret_cast<const char*>(block + 1), name_length);
    std::string key = name;
    key += '\0';
    key += static_cast<char>(number & 0xFF);
    key += static_cast<char>(number >> 8);
    const size_t known = pass_blocks.header_of.size();
    const int32_t header = intern(pass_blocks.headers, std::move(key));
    if (static_cast<size_t>(header) == known) {
        const int32_t name_id = intern(pass_blocks.names, name);
        pass_blocks.header_of.push_back({std::move(name), name_id, number});
    }
    return header;
}
}  // namespace

void pass_blocks_reset()
{
    pass_blocks = PassBlocks{};
}

void begin_pass(int recording)
{
    pass_blocks.recording = recording;
    pass_blocks.slots.clear();
}

void record_captured_block(bool bad)
{
    const uint8_t* block = capture.block_buffer;
    const size_t length = captured_length();
    const double seconds = captured_at_seconds();
    std::vector<TapeSlot>& slots = pass_blocks.slots;
    if (bad) {
        const int32_t header = tape_block_header_is_good(block, length) ? header_of_block(block, length) : kNoBlock;
        // Damaged blocks known to be different blocks are different places.
        if (slots.empty() || slot_is_whole(slots.back()) ||
            (header != kNoBlock && slot_header(slots.back()) != kNoBlock && slot_header(slots.back()) != header))
            slots.emplace_back();
        slots.back().damaged.push_back({pass_blocks.recording, seconds, header});
        return;
    }
    TapeSlot slot;
    const size_t content_length = tape_block_content_length(block, length);
    slot.content = intern(pass_blocks.contents, std::string(reinterpret_cast<const char*>(block), content_length));
    slot.header = header_of_block(block, length);
    slot.bytes.assign(block, block + length);
    slot.readings.push_back({pass_blocks.recording, seconds});
    slots.push_back(std::move(slot));
}

int32_t slot_header(const TapeSlot& slot)
{
    if (slot_is_whole(slot))
        return slot.header;
    for (const DamagedCapture& d : slot.damaged)
        if (d.header != kNoBlock)
            return d.header;
    return kNoBlock;
}

bool header_precedes(int32_t header, int32_t other)
{
    if (header == kNoBlock || other == kNoBlock)
        return false;
    const BlockHeader& a = pass_blocks.header_of[static_cast<size_t>(header)];
    const BlockHeader& b = pass_blocks.header_of[static_cast<size_t>(other)];
    return a.name_id == b.name_id && a.number < b.number;
}
