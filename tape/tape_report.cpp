#include "tape/tape_report.h"

#include <algorithm>

#include "tape/converter.h"

TapeReport tape_report;

namespace {
// The index of the copy being loaded (the last one begun, while it is not whole), or -1.
int loading()
{
    const auto& copies = tape_report.copies;
    return !copies.empty() && !copies.back().whole ? static_cast<int>(copies.size()) - 1 : -1;
}

bool has_whole_copy(const std::string& name)
{
    return std::any_of(tape_report.copies.begin(), tape_report.copies.end(),
                       [&](const FileCopy& c) { return c.name == name && c.whole; });
}

// A file seen in a block that was not written; each is listed once.
void note_unwritten(const std::string& name)
{
    if (std::find(tape_report.unwritten.begin(), tape_report.unwritten.end(), name) == tape_report.unwritten.end())
        tape_report.unwritten.push_back(name);
}

// A file that did not reach the image whole: the copy of it cut short, or
// none when no copy of it was begun.
struct Incomplete {
    std::string name;
    const FileCopy* copy;
    int copy_index;
};

std::vector<Incomplete> incomplete_files()
{
    std::vector<Incomplete> files;
    for (size_t i = 0; i < tape_report.copies.size(); ++i)
        if (!tape_report.copies[i].whole)
            files.push_back({tape_report.copies[i].name, &tape_report.copies[i], static_cast<int>(i)});
    for (const std::string& name : tape_report.unwritten) {
        const bool copied = std::any_of(tape_report.copies.begin(), tape_report.copies.end(),
                                        [&](const FileCopy& c) { return c.name == name; });
        if (!copied)
            files.push_back({name, nullptr, -1});
    }
    return files;
}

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

void print_incomplete(FILE* out, const Incomplete& file)
{
    std::fprintf(out, "  %s%s: ", printable_tape_name(file.name).c_str(),
                 file.copy && has_whole_copy(file.name) ? " (played again)" : "");
    if (!file.copy)
        std::fputs("no block in the image, 00 missing", out);
    else if (file.copy->last_written == 0)
        std::fputs("block 00 in the image, 01 missing", out);
    else
        std::fprintf(out, "blocks 00 to %s in the image, %s missing", hex2(file.copy->last_written).c_str(),
                     hex2(file.copy->last_written + 1).c_str());
}
}  // namespace

void tape_report_reset()
{
    tape_report = TapeReport{};
}

void report_block_written(const std::string& name, int32_t number, bool last, bool starts_copy)
{
    // Damaged blocks just before a file's block 0 were noise in the gap before it.
    tape_report.pending_damaged = 0;
    if (starts_copy || tape_report.copies.empty())
        tape_report.copies.push_back({name, 0, false});
    FileCopy& copy = tape_report.copies.back();
    copy.last_written = number;
    copy.whole = last;
    ++tape_report.blocks_written;
}

void report_block_skipped(const std::string& name)
{
    note_unwritten(name);
    // Between files, damaged blocks just before a block that could not be
    // written are likely its file's missing ones.
    const size_t count = tape_report.damaged.size();
    for (size_t i = count - tape_report.pending_damaged; i < count; ++i)
        tape_report.damaged[i].unwritten = name;
    tape_report.pending_damaged = 0;
}

void report_damaged_block(double seconds, const std::string& recording)
{
    const int copy = loading();
    tape_report.damaged.push_back({seconds, copy, "", recording});
    if (copy < 0)
        ++tape_report.pending_damaged;
}

void report_damaged_block_of(const std::string& name, double seconds, const std::string& recording)
{
    // It goes to its file's last copy, while that is cut short; else to its
    // file as unwritten, which makes a file with no copy at all incomplete.
    DamagedBlock block{seconds, -1, name, recording};
    const auto& copies = tape_report.copies;
    for (size_t i = copies.size(); i-- > 0;) {
        if (copies[i].name == name) {
            if (!copies[i].whole)
                block = {seconds, static_cast<int>(i), "", recording};
            break;
        }
    }
    // Ahead of the damaged blocks still to attribute, which stay last.
    std::vector<DamagedBlock>& damaged = tape_report.damaged;
    damaged.insert(damaged.end() - static_cast<long>(tape_report.pending_damaged), block);
    if (block.copy < 0)
        note_unwritten(name);
}

void report_damaged_read_again()
{
    ++tape_report.damaged_read_again;
}

void report_sole_reading(const std::string& name, int32_t number, const std::string& recording, double seconds)
{
    const int copy = static_cast<int>(tape_report.copies.size()) - 1;
    std::vector<SoleReading>& sole = tape_report.sole;
    if (!sole.empty() && sole.back().copy == copy && sole.back().recording == recording &&
        sole.back().last + 1 == number) {
        sole.back().last = number;
        return;
    }
    sole.push_back({name, number, number, copy, recording, seconds});
}

bool tape_incomplete()
{
    return !incomplete_files().empty();
}

void print_tape_report(FILE* out, const char* image_name)
{
    const std::vector<Incomplete> incomplete = incomplete_files();
    const std::string from =
        tape_report.recordings > 1 ? " from " + std::to_string(tape_report.recordings) + " recordings" : "";
    std::fprintf(out, "Wrote %s%s: %s in %s", image_name, from.c_str(),
                 counted(tape_report.copies.size(), "file", "files").c_str(),
                 counted(tape_report.blocks_written, "block", "blocks").c_str());
    if (incomplete.empty())
        std::fputs("; every file came through whole.\n", out);
    else
        std::fprintf(out, "; incomplete:\n");

    size_t listed = 0;
    for (const Incomplete& file : incomplete) {
        print_incomplete(out, file);
        std::vector<std::string> positions;
        for (const DamagedBlock& d : tape_report.damaged)
            if (file.copy ? d.copy == file.copy_index : d.copy < 0 && d.unwritten == file.name)
                positions.push_back((d.recording.empty() ? "" : d.recording + " ") + recording_position(d.seconds));
        for (size_t i = 0; i < positions.size(); ++i)
            std::fprintf(out, "%s%s",
                         i == 0 ? (positions.size() == 1 ? "; damaged block at " : "; damaged blocks at ") : ", ",
                         positions[i].c_str());
        listed += positions.size();
        std::fputc('\n', out);
    }
    if (!tape_report.sole.empty())
        std::fputs("Read whole in one recording only:\n", out);
    for (const SoleReading& s : tape_report.sole) {
        std::fprintf(out, "  %s %s", printable_tape_name(s.name).c_str(), hex2(s.first).c_str());
        if (s.last != s.first)
            std::fprintf(out, " to %s", hex2(s.last).c_str());
        std::fprintf(out, " from %s %s\n", s.recording.c_str(), recording_position(s.seconds).c_str());
    }
    const size_t others = tape_report.damaged.size() - listed + tape_report.damaged_read_again;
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
