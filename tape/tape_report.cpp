#include "tape/tape_report.h"

#include <algorithm>

#include "tape/tape_name.h"

namespace {
std::string hex2(int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    return text;
}

std::string counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string where(const RecordingPlace& p)
{
    return (p.recording.empty() ? "" : p.recording + " ") + recording_position(p.seconds);
}

// True when the file's block 00 was read whole.
bool first_read_whole(const UnwrittenFile& file)
{
    return std::find(file.read_whole.begin(), file.read_whole.end(), 0) != file.read_whole.end();
}

// Block numbers as runs: "02 to 0d, 0f".
std::string runs(std::vector<int32_t> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        text += (text.empty() ? "" : ", ") + hex2(numbers[i]) + (j > i ? " to " + hex2(numbers[j]) : "");
        i = j + 1;
    }
    return text;
}
}  // namespace

// A file that did not reach the image whole: the copy of it cut short, or
// none when no copy of it was begun.
struct TapeReport::Incomplete {
    std::string name;
    const FileCopy* copy;
    int copy_index;
    const UnwrittenFile* unwritten;  // without a copy: what was seen of it
};

// The index of the copy being loaded (the last one begun, while it is not whole), or -1.
int TapeReport::loading() const
{
    return !copies.empty() && !copies.back().whole ? static_cast<int>(copies.size()) - 1 : -1;
}

bool TapeReport::has_whole_copy(const std::string& name) const
{
    return std::any_of(copies.begin(), copies.end(), [&](const FileCopy& c) { return c.name == name && c.whole; });
}

// A file seen in a block that was not written; each is listed once, with where
// its block 00 must lie: between the place before the first of its blocks seen, and that.
UnwrittenFile& TapeReport::note_unwritten(const std::string& name)
{
    for (UnwrittenFile& f : unwritten)
        if (f.name == name)
            return f;
    unwritten.push_back({name, {}, {previous_end_, place_start_}});
    return unwritten.back();
}

std::vector<TapeReport::Incomplete> TapeReport::incomplete_files() const
{
    std::vector<Incomplete> files;
    for (size_t i = 0; i < copies.size(); ++i)
        if (!copies[i].whole)
            files.push_back({copies[i].name, &copies[i], static_cast<int>(i), nullptr});
    for (const UnwrittenFile& f : unwritten) {
        const bool copied =
            std::any_of(copies.begin(), copies.end(), [&](const FileCopy& c) { return c.name == f.name; });
        if (!copied)
            files.push_back({f.name, nullptr, -1, &f});
    }
    return files;
}

void TapeReport::print_incomplete(FILE* out, const Incomplete& file) const
{
    std::fprintf(out, "  %s%s: ", printable_tape_name(file.name).c_str(),
                 file.copy && has_whole_copy(file.name) ? " (a copy cut short; another copy is whole)" : "");
    if (!file.copy && first_read_whole(*file.unwritten))
        std::fputs("no block in the image", out);  // its block 00 came: a file before it kept it out
    else if (!file.copy)
        std::fputs("no block in the image, 00 missing", out);
    else if (file.copy->last_written == 0)
        std::fputs("block 00 in the image, 01 missing", out);
    else
        std::fprintf(out, "blocks 00 to %s in the image, %s missing", hex2(file.copy->last_written).c_str(),
                     hex2(file.copy->last_written + 1).c_str());
}

// Where the damaged blocks of file lie, as the report gives them.
std::vector<std::string> TapeReport::damaged_positions(const Incomplete& file) const
{
    std::vector<std::string> positions;
    for (const DamagedBlock& d : damaged)
        if (file.copy ? d.copy == file.copy_index : d.copy < 0 && d.unwritten == file.name)
            positions.push_back((d.recording.empty() ? "" : d.recording + " ") + recording_position(d.seconds));
    return positions;
}

// A block of file that left no trace: where it must lie, to play that
// stretch again; null when it is not known, or damaged blocks of the file say more.
const MissingSpan* TapeReport::shown_span(const Incomplete& file, bool any_damaged) const
{
    const MissingSpan& span = file.copy ? file.copy->missing : file.unwritten->missing;
    const bool missing = file.copy || !first_read_whole(*file.unwritten);
    if (missing && !any_damaged && span.after.seconds >= 0 && span.before.seconds >= 0)
        return &span;
    return nullptr;
}

std::vector<std::string> TapeReport::incomplete_names() const
{
    std::vector<std::string> names;
    for (const Incomplete& file : incomplete_files())
        names.push_back(file.name);
    return names;
}

std::vector<MissingBlock> TapeReport::missing_blocks() const
{
    std::vector<MissingBlock> blocks;
    for (const Incomplete& file : incomplete_files())
        if (const MissingSpan* span = shown_span(file, !damaged_positions(file).empty()))
            blocks.push_back({file.name, file.copy ? file.copy->last_written + 1 : 0, *span});
    return blocks;
}

void TapeReport::place_seen(const RecordingPlace& start, const RecordingPlace& end)
{
    // The next place after the last block of the copy being loaded bounds where its next block must lie.
    const int copy = loading();
    if (copy >= 0 && copies[static_cast<size_t>(copy)].missing.before.seconds < 0)
        copies[static_cast<size_t>(copy)].missing.before = start;
    place_start_ = start;
    previous_end_ = last_end;
    last_end = end;
}

void TapeReport::block_written(const std::string& name, int32_t number, bool last, bool starts_copy)
{
    // Damaged blocks just before a file's block 0 were noise in the gap before it.
    pending_damaged = 0;
    if (starts_copy || copies.empty())
        copies.push_back({name, 0, false});
    FileCopy& copy = copies.back();
    copy.last_written = number;
    copy.whole = last;
    copy.read_whole.clear();
    copy.missing = {last_end, {}};
    ++blocks_written;
    ++blocks_read_whole;
}

void TapeReport::block_repaired(const std::string& name, int32_t number, size_t readings, size_t bytes_by_vote)
{
    repaired.push_back({name, number, readings, bytes_by_vote});
}

void TapeReport::block_skipped(const std::string& name, int32_t number)
{
    ++blocks_read_whole;
    const int copy = loading();
    if (copy >= 0 && copies[static_cast<size_t>(copy)].name == name)
        copies[static_cast<size_t>(copy)].read_whole.push_back(number);
    note_unwritten(name).read_whole.push_back(number);
    // Between files, damaged blocks just before a block that could not be
    // written are likely its file's missing ones.
    const size_t count = damaged.size();
    for (size_t i = count - pending_damaged; i < count; ++i)
        damaged[i].unwritten = name;
    pending_damaged = 0;
}

void TapeReport::damaged_block(double seconds, const std::string& recording)
{
    const int copy = loading();
    damaged.push_back({seconds, copy, "", recording});
    if (copy < 0)
        ++pending_damaged;
}

void TapeReport::damaged_block_of(const std::string& name, double seconds, const std::string& recording)
{
    // It goes to its file's last copy, while that is cut short; else to its
    // file as unwritten, which makes a file with no copy at all incomplete.
    DamagedBlock block{seconds, -1, name, recording};
    for (size_t i = copies.size(); i-- > 0;) {
        if (copies[i].name == name) {
            if (!copies[i].whole)
                block = {seconds, static_cast<int>(i), "", recording};
            break;
        }
    }
    // Ahead of the damaged blocks still to attribute, which stay last.
    damaged.insert(damaged.end() - static_cast<long>(pending_damaged), block);
    if (block.copy < 0)
        note_unwritten(name);
}

void TapeReport::damaged_read_again_whole()
{
    ++damaged_read_again;
}

void TapeReport::sole_reading(const std::string& name, int32_t number, const std::string& recording, double seconds)
{
    const int copy = static_cast<int>(copies.size()) - 1;
    if (!sole.empty() && sole.back().copy == copy && sole.back().recording == recording &&
        sole.back().last + 1 == number) {
        sole.back().last = number;
        return;
    }
    sole.push_back({name, number, number, copy, recording, seconds});
}

bool TapeReport::incomplete() const
{
    return !incomplete_files().empty();
}

std::vector<std::string> TapeReport::files_unwritten() const
{
    std::vector<std::string> names;
    for (const UnwrittenFile& f : unwritten)
        if (!f.read_whole.empty())
            names.push_back(f.name);
    return names;
}

void TapeReport::print(FILE* out, const char* image_name) const
{
    const std::vector<Incomplete> files = incomplete_files();
    const std::string from = recordings > 1 ? " from " + std::to_string(recordings) + " recordings" : "";
    std::fprintf(out, "Wrote %s%s: %s in %s", image_name, from.c_str(), counted(copies.size(), "file", "files").c_str(),
                 counted(blocks_written, "block", "blocks").c_str());
    if (files.empty())
        std::fputs("; every file came through whole.\n", out);
    else
        std::fprintf(out, "; incomplete:\n");

    size_t listed = 0;
    for (const Incomplete& file : files) {
        print_incomplete(out, file);
        const std::vector<std::string> positions = damaged_positions(file);
        if (const MissingSpan* span = shown_span(file, !positions.empty()))
            std::fprintf(out, ", between %s and %s", where(span->after).c_str(), where(span->before).c_str());
        // Of a copy, its blocks read whole up to its missing one belong to another copy.
        const std::vector<int32_t>& read_whole = file.copy ? file.copy->read_whole : file.unwritten->read_whole;
        std::vector<int32_t> after;
        for (int32_t n : read_whole)
            if (!file.copy || n > file.copy->last_written + 1)
                after.push_back(n);
        if (!after.empty())
            std::fprintf(out, "; %s read whole but not written", runs(after).c_str());
        for (size_t i = 0; i < positions.size(); ++i)
            std::fprintf(out, "%s%s",
                         i == 0 ? (positions.size() == 1 ? "; damaged block at " : "; damaged blocks at ") : ", ",
                         positions[i].c_str());
        listed += positions.size();
        std::fputc('\n', out);
    }
    if (!repaired.empty())
        std::fputs("Repaired from damaged readings (check these):\n", out);
    for (const RepairedBlock& r : repaired)
        std::fprintf(out, "  %s %s repaired from %zu readings, %s by vote\n", printable_tape_name(r.name).c_str(),
                     hex2(r.number).c_str(), r.readings, counted(r.bytes_by_vote, "byte", "bytes").c_str());
    if (!sole.empty())
        std::fputs("Read whole in one recording only:\n", out);
    for (const SoleReading& s : sole) {
        std::fprintf(out, "  %s %s", printable_tape_name(s.name).c_str(), hex2(s.first).c_str());
        if (s.last != s.first)
            std::fprintf(out, " to %s", hex2(s.last).c_str());
        std::fprintf(out, " from %s %s\n", s.recording.c_str(), recording_position(s.seconds).c_str());
    }
    const size_t others = damaged.size() - listed + damaged_read_again;
    if (others > 0)
        std::fprintf(out, "%s: noise between files, or read again whole.\n",
                     counted(others, "other damaged block", "other damaged blocks").c_str());
}

std::string recording_position(double seconds)
{
    const auto tenths = static_cast<long long>(seconds * 10 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}
