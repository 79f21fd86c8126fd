#include "tape/converter.h"

#include <cstdio>

#include "tape/chunk_writer.h"
#include "tape/tape_name.h"
#include "tape/tape_report.h"

namespace {
constexpr char kNoFileName[] = "(new file)";

std::string hex2(int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    return text;
}
}  // namespace

TapeConverter::TapeConverter(const char* beep_text, ChunkWriter* chunks, TapeReport* report)
    : beep_text_(beep_text), chunks_(chunks), report_(report)
{
}

BlockOutcome TapeConverter::convert_block(const TapeBlock& block)
{
    if (report_)
        report_->place_seen({block.seconds(), ""}, {block.end_seconds(), ""});
    if (block.bad)
        return {bad_block(block), false};
    std::string line = good_block(block);
    return {line, block_written_};
}

std::string TapeConverter::good_block(const TapeBlock& block)
{
    const std::string name = block.name();
    const int32_t number = block.number();
    std::string line = "Found : " + padded_tape_name(name) + " " + hex2(number) + "\t";

    const BlockPlace place = order_.place(name, number, false);
    block_written_ = place != BlockPlace::kNotExpected;
    if (block_written_) {
        const bool last = block.last();
        if (chunks_) {
            if (place == BlockPlace::kStartsFile)
                chunks_->write_file_start(order_.first_file);
            else
                chunks_->write_block_tone();
            chunks_->write_tape_block(block.bytes(), block.length());
        }
        if (report_) {
            report_->block_written(name, number, last, place == BlockPlace::kStartsFile);
            if (block.repaired_from > 0)
                report_->block_repaired(name, number, block.repaired_from, block.bytes_by_vote);
        }
        order_.accept(place, name, number, last);
        return line + (last ? "Loaded\n" : "Loading");
    }

    if (report_)
        report_->block_skipped(name, number);
    line += "Expecting ";
    line += order_.expecting_new_file ? kNoFileName : padded_tape_name(order_.expected_name);
    return line + " " + hex2(order_.last_block_number + 1);
}

std::string TapeConverter::bad_block(const TapeBlock& block)
{
    if (report_)
        report_->damaged_block(block.seconds());
    std::string line;
    // Only what was surely read is shown: the name once a byte past its zero
    // byte came, the number once a byte past its two did.
    if (block.name_length + 2 < block.length())
        line += printable_tape_name(block.name()) + " ";
    if (block.name_length + 12 < block.length())
        line += hex2(block.number()) + " ";
    line += "Data?";
    if (block_written_) {
        line += beep_text_;
        block_written_ = false;
    }
    return line;
}

void TapeConverter::finish()
{
    if (chunks_)
        chunks_->write_closing_chunks();
}
