/*
 * Collects what the assembler and readers learn about a tape and prints it as a summary. A file is
 * incomplete when a copy of it was cut short or when it was seen only damaged. incomplete_files
 * lists both kinds, and printing and queries build on that list. They match damaged blocks to a
 * file by copy index, or, for unwritten files, by name. Times show as minutes, seconds and tenths
 * from the start of a recording.
 */
#include "tape/tape_report.h"

#include <algorithm>

#include "tape/tape_name.h"

namespace {
// Example: 15 gives "0f" and 3 gives "03".
std::string hex2(int32_t number)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", static_cast<unsigned>(number));
    return text;
}

// Example: counted(1, "file", "files") gives "1 file"; with 3 it gives "3 files".
std::string counted(size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string where(const RecordingPlace& p)
{
    return (p.recording.empty() ? "" : p.recording + " ") + recording_position(p.seconds);
}

// Ascending block numbers as runs: "00 to 02, 04 to 06 and 0f".
std::string runs(const std::vector<int32_t>& numbers)
{
    std::vector<std::string> parts;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        parts.push_back(hex2(numbers[i]) + (j > i ? " to " + hex2(numbers[j]) : ""));
        i = j + 1;
    }
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}
}  // namespace

// A file that did not reach the image whole: the copy of it cut short, or
// none when it was seen only damaged.
struct TapeReport::Incomplete {
    std::string name;
    // Points into copies, so it holds only while copies is unchanged; null for a file seen only
    // damaged.
    const FileCopy* copy;
    int copy_index;
};

bool TapeReport::has_whole_copy(const std::string& name) const
{
    return std::any_of(copies.begin(), copies.end(), [&](const FileCopy& c) { return c.name == name && c.whole; });
}

bool TapeReport::is_unwritten(const std::string& name) const
{
    return std::any_of(unwritten.begin(), unwritten.end(), [&](const UnwrittenFile& f) { return f.name == name; });
}

std::vector<TapeReport::Incomplete> TapeReport::incomplete_files() const
{
    std::vector<Incomplete> files;
    // Cut-short copies come first in tape order, then files seen only damaged; one file may appear
    // once per copy cut short.
    for (size_t i = 0; i < copies.size(); ++i)
        if (!copies[i].whole)
            files.push_back({copies[i].name, &copies[i], static_cast<int>(i)});
    for (const UnwrittenFile& f : unwritten)
        files.push_back({f.name, nullptr, -1});
    return files;
}

void TapeReport::print_incomplete(FILE* out, const Incomplete& file) const
{
    std::fprintf(out, "  %s%s: ", printable_tape_name(file.name).c_str(),
                 file.copy && has_whole_copy(file.name) ? " (a copy cut short; another copy is whole)" : "");
    if (!file.copy) {
        std::fputs("no block in the image, 00 missing", out);
        return;
    }
    const std::vector<int32_t>& written = file.copy->written;
    // Both lists are ascending, as runs needs. For example: "blocks 00 to 02 in the image, 03
    // missing".
    std::fprintf(out, "%s %s in the image, %s missing", written.size() == 1 ? "block" : "blocks", runs(written).c_str(),
                 runs(file.copy->missing).c_str());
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
    if (!file.copy || any_damaged)
        return nullptr;
    const MissingSpan& span = file.copy->missing_span;
    // Both ends need a time not below zero, or nothing is shown.
    return span.after.seconds >= 0 && span.before.seconds >= 0 ? &span : nullptr;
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
            blocks.push_back({file.name, file.copy->missing.front(), *span});
    return blocks;
}

void TapeReport::block_repaired(const std::string& name, int32_t number, size_t readings, size_t bytes_by_vote)
{
    repaired.push_back({name, number, readings, bytes_by_vote});
}

void TapeReport::damaged_read_again_whole()
{
    ++damaged_read_again;
}

void TapeReport::sole_reading(int copy, const std::string& name, int32_t number, const std::string& recording,
                              double seconds)
{
    // Consecutive numbers of one copy from one recording merge into a run. For example, 03 then 04
    // gives 03 to 04, and a later 06 starts a new entry; the run keeps its first block's time.
    if (!sole.empty() && sole.back().copy == copy && sole.back().recording == recording &&
        sole.back().last + 1 == number) {
        sole.back().last = number;
        return;
    }
    sole.push_back({name, number, number, copy, recording, seconds});
}

bool TapeReport::incomplete() const
{
    // Signal that gave no block makes the tape incomplete even when every file is whole.
    return !incomplete_files().empty() || !unread_signal.empty();
}

void TapeReport::print(FILE* out, const char* image_name) const
{
    const std::vector<Incomplete> files = incomplete_files();
    const std::string from = recordings > 1 ? " from " + std::to_string(recordings) + " recordings" : "";
    const std::string head = image_name ? std::string("Wrote ") + image_name : std::string("Read");
    // Example heading: "Wrote x from 2 recordings: 3 files in 41 blocks"; with no image name it
    // begins "Read".
    std::fprintf(out, "%s%s: %s in %s", head.c_str(), from.c_str(), counted(copies.size(), "file", "files").c_str(),
                 counted(blocks_written, "block", "blocks").c_str());
    if (!incomplete())
        std::fputs("; every file came through whole.\n", out);
    else
        std::fprintf(out, "; incomplete:\n");

    size_t listed = 0;
    for (const Incomplete& file : files) {
        print_incomplete(out, file);
        const std::vector<std::string> positions = damaged_positions(file);
        // A file shows either its span or its damaged positions, never both.
        if (const MissingSpan* span = shown_span(file, !positions.empty()))
            std::fprintf(out, ", between %s and %s", where(span->after).c_str(), where(span->before).c_str());
        for (size_t i = 0; i < positions.size(); ++i)
            std::fprintf(out, "%s%s",
                         i == 0 ? (positions.size() == 1 ? "; damaged block at " : "; damaged blocks at ") : ", ",
                         positions[i].c_str());
        // listed counts the damaged blocks printed under a file, so the rest can be summed at the
        // end.
        listed += positions.size();
        std::fputc('\n', out);
    }
    print_unread_signal(out);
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
    // Damaged blocks of a whole copy, or of no copy without an unwritten name, land here. Example:
    // 5 damaged, 3 listed, 1 read again whole gives 3 others.
    const size_t others = damaged.size() - listed + damaged_read_again;
    if (others > 0)
        std::fprintf(out, "%s: noise between files, or read again whole.\n",
                     counted(others, "other damaged block", "other damaged blocks").c_str());
}

// Signal of a loader's own format, or a block no measure found the start of: the tape holds more than the image.
void TapeReport::print_unread_signal(FILE* out) const
{
    for (const UnreadSignal& u : unread_signal)
        std::fprintf(out, "  tape signal from %s to %s gave no block\n", where(u.start).c_str(),
                     recording_position(u.end.seconds).c_str());
}

std::string recording_position(double seconds)
{
    // Rounds to the nearest tenth first, so 83.46 s gives 835 tenths, printed "1:23.5"; minutes
    // are not capped at 59.
    const auto tenths = static_cast<long long>(seconds * 10 + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}
