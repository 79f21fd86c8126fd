/*
 * Feeds each place of the tape, good or damaged, into a TapePlan and writes the plan's copies into
 * the image as far as no missing block stands in the way. Good and damaged places share one place
 * counter, which indexes places_ and origins_, so calls must come in tape order. A damaged place
 * with no header name, lying outside an open copy, waits for the next good block to decide its
 * copy. finish must come last: it gives up the gaps, closes the chunks and fills the report.
 */
#include "tape/tape_assembler.h"

#include <utility>

#include "tape/block_checks.h"
#include "tape/chunk_writer.h"

TapeAssembler::TapeAssembler(ChunkWriter* chunks, TapeReport& report) : chunks_(chunks), report_(report) {}

Placement TapeAssembler::take_block(const uint8_t* bytes, size_t length, const BlockOrigin& origin)
{
    // This index travels in PlannedBlock::place, so write_block and span_of can find where the
    // block lay.
    const size_t place = places_.size();
    places_.push_back({origin.start, origin.end});
    // Damaged places grow places_ without an origin, so origins_ is resized to match before this
    // place's origin is stored.
    origins_.resize(places_.size());
    origins_[place] = origin;
    ++report_.blocks_read_whole;

    // The name follows the sync byte, so the number and last flag are read at offset 1 plus the
    // name length.
    const size_t name_length = tape_block_name_length(bytes, length);
    PlannedBlock block;
    block.bytes.assign(bytes, bytes + length);
    block.content_length = tape_block_content_length(bytes, length);
    block.name.assign(reinterpret_cast<const char*>(bytes + 1), name_length);
    block.number = tape_block_number(bytes, length, 1 + name_length);
    block.last = tape_block_is_last(bytes, length, 1 + name_length);
    block.place = place;
    block.baud = origin.baud;
    const int32_t number = block.number;

    // Cursor and copy count are taken before placing, so the outcome can show a new copy or a
    // return to an earlier copy.
    const int cursor_before = plan_.cursor_copy();
    const size_t copies_before = plan_.copies().size();
    const Placement placement = plan_.place(std::move(block));
    if (placement == Placement::kKept) {
        const int copy = plan_.cursor_copy();
        // Example: two copies existed, a third appears with block 03. Blocks 00 to 02 were missed,
        // so the damaged places just before it are taken as them.
        const bool began_late = plan_.copies().size() > copies_before && number > 0;
        const bool filled_gap = static_cast<size_t>(copy) < copies_before && copy != cursor_before;
        // Damaged blocks between files just before a file's first block read, or a gap filled, are likely its missing ones.
        attribute_pending(began_late || filled_gap ? copy : -1);
        write_ready(false);
    } else {
        // A block read again places nothing new: the waiting damaged places get no copy and stop
        // waiting.
        attribute_pending(-1);
    }
    return placement;
}

void TapeAssembler::attribute_pending(int copy)
{
    // The pending entries are always the last pending_damaged_ ones, since take_damaged appends
    // and every good block resets the count.
    for (size_t i = damaged_.size() - pending_damaged_; i < damaged_.size(); ++i)
        damaged_[i].copy = copy;
    pending_damaged_ = 0;
}

void TapeAssembler::take_damaged(const RecordingPlace& start, const RecordingPlace& end,
                                 const std::optional<std::string>& header_name)
{
    const size_t place = places_.size();
    places_.push_back({start, end});
    origins_.resize(places_.size());
    const int cursor = plan_.cursor_copy();
    // A damaged place inside a copy whose last block is not yet seen counts to that copy at once.
    const bool in_open_copy = cursor >= 0 && !plan_.copies()[static_cast<size_t>(cursor)].ended();
    damaged_.push_back({place, header_name, in_open_copy ? cursor : -1});
    // One whose header names its file is placed by the name at the end; the rest wait for the next block.
    if (!header_name && !in_open_copy)
        ++pending_damaged_;
}

void TapeAssembler::write_block(const PlannedBlock& block, bool starts_copy)
{
    // Without a chunk writer the bookkeeping still runs, so the report counts are the same.
    if (chunks_) {
        if (starts_copy)
            chunks_->write_file_start(first_file_);
        else
            chunks_->write_block_tone();
        chunks_->write_tape_block(block.bytes.data(), block.bytes.size(), block.baud);
    }
    first_file_ = false;
    ++report_.blocks_written;
    const BlockOrigin& origin = origins_[block.place];
    if (origin.repaired_from > 0)
        report_.block_repaired(block.name, block.number, origin.repaired_from, origin.bytes_by_vote);
    if (!origin.sole_recording.empty())
        report_.sole_reading(static_cast<int>(writing_copy_), block.name, block.number, origin.sole_recording,
                             origin.start.seconds);
}

void TapeAssembler::write_ready(bool give_up)
{
    const std::vector<PlannedCopy>& copies = plan_.copies();
    written_.resize(copies.size());
    while (writing_copy_ < copies.size()) {
        const PlannedCopy& copy = copies[writing_copy_];
        // lower_bound gives the lowest held number at or above the one wanted; it is written only
        // when equal to it, unless gaps are being given up.
        const auto next = copy.blocks.lower_bound(writing_next_);
        if (next != copy.blocks.end() && (next->first == writing_next_ || give_up)) {
            write_block(next->second, !copy_begun_);
            copy_begun_ = true;
            written_[writing_copy_].push_back(next->first);
            writing_next_ = next->first + 1;
            continue;
        }
        // Example: the copy holds 00, 01 and 03, ending at 03, and 02 is wanted. It is not past
        // 03, so writing stops, and every later copy waits too.
        if (!give_up && !(copy.ended() && writing_next_ > copy.last_number))
            return;  // its next block is missing: the tape may bring it yet
        ++writing_copy_;
        writing_next_ = 0;
        copy_begun_ = false;
    }
}

MissingSpan TapeAssembler::span_of(const PlannedCopy& copy, int32_t number) const
{
    const auto known = [this](size_t place, bool end) {
        return place < places_.size() ? (end ? places_[place].end : places_[place].start) : RecordingPlace{};
    };
    // The plan creates a copy only to keep a block, so blocks is never empty. The missing block
    // lies between the held block just below it and the place that came after that one.
    const auto above = copy.blocks.upper_bound(number);
    if (above == copy.blocks.begin()) {
        // Below its first block: between the place before that and it.
        const size_t first = above->second.place;
        return {first > 0 ? known(first - 1, true) : RecordingPlace{}, known(first, false)};
    }
    const size_t below = std::prev(above)->second.place;
    return {known(below, true), known(below + 1, false)};
}

void TapeAssembler::finish()
{
    // Damaged places still waiting at the end follow no good block, so they go to no copy.
    attribute_pending(-1);
    // This must run before tell_report, which indexes written_ by copy and needs it sized to every
    // copy.
    write_ready(true);
    if (chunks_)
        chunks_->write_closing_chunks();
    tell_report();
}

void TapeAssembler::tell_report()
{
    const std::vector<PlannedCopy>& copies = plan_.copies();
    report_.copies.clear();
    for (size_t i = 0; i < copies.size(); ++i) {
        const PlannedCopy& copy = copies[i];
        FileCopy told{copy.name, written_[i], copy.missing(), copy.whole(), {}};
        if (!told.missing.empty())
            told.missing_span = span_of(copy, told.missing.front());
        report_.copies.push_back(std::move(told));
    }
    // A damaged block whose header names its file goes to the copy being read
    // when it is of that file, else to the file's last copy cut short; a file
    // with no copy at all is one seen only damaged.
    for (Damaged& d : damaged_) {
        if (!d.header_name)
            continue;
        const bool in_cursor_copy = d.copy >= 0 && copies[static_cast<size_t>(d.copy)].name == *d.header_name;
        if (in_cursor_copy)
            continue;
        // Otherwise the copies are searched from the last back for one of that name not whole. If
        // every such copy is whole, d.copy stays -1 and the block counts among the others in the
        // report.
        d.copy = -1;
        bool any_copy = false;
        for (size_t i = copies.size(); i-- > 0;) {
            if (copies[i].name != *d.header_name)
                continue;
            any_copy = true;
            if (!copies[i].whole()) {
                d.copy = static_cast<int>(i);
                break;
            }
        }
        // A name with no copy at all is listed once in unwritten.
        if (!any_copy && !report_.is_unwritten(*d.header_name))
            report_.unwritten.push_back({*d.header_name});
    }
    report_.damaged.clear();
    for (const Damaged& d : damaged_) {
        const Place& p = places_[d.place];
        // Only blocks that have no copy and belong to an unwritten file carry the name, which the
        // report matches them by.
        const bool unwritten_file = d.header_name && d.copy < 0 && report_.is_unwritten(*d.header_name);
        report_.damaged.push_back(
            {p.start.seconds, d.copy, unwritten_file ? *d.header_name : std::string(), p.start.recording});
    }
}
