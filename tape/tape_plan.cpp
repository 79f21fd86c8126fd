#include "tape/tape_plan.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
bool same_block(const PlannedBlock& a, const PlannedBlock& b)
{
    return a.content_length == b.content_length && std::memcmp(a.bytes.data(), b.bytes.data(), a.content_length) == 0;
}
}  // namespace

bool PlannedCopy::whole() const
{
    return ended() && !blocks.empty() && blocks.begin()->first == 0 &&
           blocks.size() == static_cast<size_t>(last_number) + 1;
}

std::vector<int32_t> PlannedCopy::missing() const
{
    std::vector<int32_t> numbers;
    int32_t next = 0;
    for (const auto& entry : blocks) {
        for (; next < entry.first; ++next)
            numbers.push_back(next);
        next = entry.first + 1;
    }
    if (!ended())
        numbers.push_back(next);
    return numbers;
}

// The next block, or one further on, of the copy the tape is in.
bool TapePlan::continues_cursor_copy(const PlannedBlock& block) const
{
    if (cursor_copy_ < 0)
        return false;
    const PlannedCopy& copy = copies_[static_cast<size_t>(cursor_copy_)];
    return copy.name == block.name && block.number > cursor_number_ &&
           (!copy.ended() || block.number <= copy.last_number);
}

// A copy of the block's file that lacks its number, where it could lie: the
// nearest at or before the cursor (the tape played again from a little
// earlier), else the first after it. -1: none.
int TapePlan::copy_with_gap(const PlannedBlock& block) const
{
    int found = -1;
    for (size_t i = 0; i < copies_.size(); ++i) {
        const PlannedCopy& copy = copies_[i];
        // Past its last block a copy lacks nothing; one still open lacks every number it does not hold.
        if (copy.name != block.name || copy.blocks.count(block.number) ||
            (copy.ended() && block.number > copy.last_number))
            continue;
        if (static_cast<int>(i) <= cursor_copy_ || found < 0)
            found = static_cast<int>(i);
        if (static_cast<int>(i) > cursor_copy_)
            break;
    }
    return found;
}

// A copy holding the same block, the first ahead of the cursor (the tape
// catching up with blocks already placed), else the nearest behind. -1: none.
int TapePlan::copy_reading_again(const PlannedBlock& block) const
{
    int behind = -1;
    for (size_t i = 0; i < copies_.size(); ++i) {
        const PlannedCopy& copy = copies_[i];
        const auto held = copy.blocks.find(block.number);
        if (copy.name != block.name || held == copy.blocks.end() || !same_block(held->second, block))
            continue;
        const bool ahead = static_cast<int>(i) > cursor_copy_ ||
                           (static_cast<int>(i) == cursor_copy_ && block.number > cursor_number_);
        if (ahead)
            return static_cast<int>(i);
        behind = static_cast<int>(i);
    }
    return behind;
}

// Block 00 of a file that was placed whole with nothing missing before it,
// played again once the file the tape is in has ended: a new copy, as a
// single pass would load it again.
bool TapePlan::played_again_whole(const PlannedBlock& block, int copy) const
{
    const PlannedCopy& again = copies_[static_cast<size_t>(copy)];
    if (block.number != 0 || !again.whole() || again.began_waiting)
        return false;
    return cursor_copy_ < 0 || copies_[static_cast<size_t>(cursor_copy_)].ended();
}

Placement TapePlan::keep(int copy, PlannedBlock block)
{
    PlannedCopy& into = copies_[static_cast<size_t>(copy)];
    if (block.last && !into.ended())
        into.last_number = block.number;
    cursor_copy_ = copy;
    cursor_number_ = block.number;
    into.blocks.emplace(block.number, std::move(block));
    return Placement::kKept;
}

Placement TapePlan::read_again(int copy, int32_t number)
{
    cursor_copy_ = copy;
    cursor_number_ = number;
    return Placement::kReadAgain;
}

Placement TapePlan::place(PlannedBlock block)
{
    if (continues_cursor_copy(block)) {
        const PlannedCopy& copy = copies_[static_cast<size_t>(cursor_copy_)];
        // The same number with other bytes is not another block of this copy: the first reading stands.
        if (copy.blocks.count(block.number))
            return read_again(cursor_copy_, block.number);
        return keep(cursor_copy_, std::move(block));
    }
    const int gap = copy_with_gap(block);
    if (gap >= 0)
        return keep(gap, std::move(block));
    const int again = copy_reading_again(block);
    if (again >= 0 && !played_again_whole(block, again))
        return read_again(again, block.number);
    // New tape: the open copy at the end goes on, or a copy begins here.
    if (copies_.empty() || copies_.back().name != block.name || copies_.back().ended() ||
        block.number <= copies_.back().blocks.rbegin()->first) {
        const bool waiting =
            std::any_of(copies_.begin(), copies_.end(), [](const PlannedCopy& c) { return !c.whole(); });
        copies_.push_back({block.name, {}, -1, waiting});
    }
    return keep(static_cast<int>(copies_.size()) - 1, std::move(block));
}
