// Lining up two recordings' places on one tape and merging them, on
// sequences written out by hand: which places become one, and where what
// only one of them holds goes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tape/pass_alignment.h"
#include "tests/support/case_names.h"

namespace {

// A header by its label: a letter for the file's name, digits for the block number.
int32_t header_of_label(BlockTable& table, const std::string& label)
{
    const auto [at, added] = table.headers.emplace(label, static_cast<int32_t>(table.header_of.size()));
    if (added) {
        const std::string name = label.substr(0, 1);
        const auto [name_at, name_added] = table.names.emplace(name, static_cast<int32_t>(table.names.size()));
        table.header_of.push_back({name, name_at->second, std::stoi(label.substr(1))});
    }
    return at->second;
}

// One recording's places, written as words: "A1" block 1 of file A read
// whole, "A1'" another block under that name and number, "?" a damaged block
// whose header was not read, "!A1" a damaged block 1 of file A; damaged
// blocks joined by '+' lie at one place.
std::vector<TapeSlot> places(BlockTable& table, const std::string& words, int recording)
{
    std::vector<TapeSlot> slots;
    std::istringstream in(words);
    double seconds = 0;
    for (std::string word; in >> word; seconds += 1) {
        TapeSlot slot;
        if (word[0] != '?' && word[0] != '!') {
            slot.header = header_of_label(table, word.substr(0, word.find('\'')));
            slot.content = table.contents.emplace(word, static_cast<int32_t>(table.contents.size())).first->second;
            slot.readings.push_back({recording, seconds, seconds + 0.5});
        } else {
            std::istringstream parts(word);
            for (std::string part; std::getline(parts, part, '+');)
                slot.damaged.push_back({recording, seconds, seconds + 0.5,
                                        part == "?" ? kNoBlock : header_of_label(table, part.substr(1))});
        }
        slots.push_back(slot);
    }
    return slots;
}

std::string label_of(const BlockTable& table, int32_t header)
{
    const BlockHeader& h = table.header(header);
    return h.name + std::to_string(h.number);
}

// The merge written out: a block with the recordings that read it whole
// ("A1/ab"), then those whose damaged block it was read again for ("+a");
// a damaged place as its blocks ("!A1a+?b").
std::string written(const BlockTable& table, const std::vector<TapeSlot>& slots)
{
    std::string text;
    const auto letter = [](int recording) { return static_cast<char>('a' + recording); };
    for (const TapeSlot& slot : slots) {
        text += text.empty() ? "" : " ";
        std::string damaged;
        for (const DamagedReading& d : slot.damaged)
            damaged += (damaged.empty() ? "" : "+") +
                       (slot_is_whole(slot)    ? ""
                        : d.header == kNoBlock ? std::string("?")
                                               : "!" + label_of(table, d.header)) +
                       letter(d.recording);
        if (!slot_is_whole(slot)) {
            text += damaged;
            continue;
        }
        for (const auto& [word, content] : table.contents)
            if (content == slot.content)
                text += word;
        text += "/";
        for (const Reading& r : slot.readings)
            text += letter(r.recording);
        if (!damaged.empty())
            text += "+" + damaged;
    }
    return text;
}

struct Case {
    const char* what;
    const char* first;   // the merge so far: recording a
    const char* second;  // recording b
    const char* merged;
};
CASSORA_PRINT_ROW_AS_WHAT(Case)

const Case kCases[] = {
    // Two whole recordings are one tape.
    {"the same tape twice", "A0 A1 A2 B0", "A0 A1 A2 B0", "A0/ab A1/ab A2/ab B0/ab"},
    // Each fills the other's hole: a damaged block named by its header.
    {"each missing a different block", "A0 !A1 A2 B0", "A0 A1 !A2 B0", "A0/ab A1/b+a A2/a+b B0/ab"},
    // A damaged block whose header was not read is filled too.
    {"a damaged block of no known name", "A0 ? A2", "A0 A1 A2", "A0/ab A1/b+a A2/ab"},
    // Noise in the gaps, at other places in each.
    {"noise at different places", "A0 ? A1 B0", "A0 A1 ? B0", "A0/ab ?a A1/ab ?b B0/ab"},
    {"noise at the same place", "A0 ? B0", "A0 ? B0", "A0/ab ?a+?b B0/ab"},
    {"noise before a file in one, after its first block in the other", "? A0 B0", "A0 ? B0", "?a A0/ab ?b B0/ab"},
    // Recordings that begin or end in the middle of the tape.
    {"the second begins in the middle", "A0 A1 A2 B0 B1", "A2 B0 B1", "A0/a A1/a A2/ab B0/ab B1/ab"},
    {"the second ends in the middle", "A0 A1 !A2 B0", "A0 A1 A2", "A0/ab A1/ab A2/b+a B0/a"},
    {"the second holds what the first began after", "B0 B1", "A0 A1 B0 B1", "A0/b A1/b B0/ab B1/ab"},
    {"the two halves of a tape", "A0 A1", "B0 B1", "A0/a A1/a B0/b B1/b"},
    // Different blocks under one name and number stay two.
    {"another version of a block", "A0 A1 A2", "A0 A1' A2", "A0/ab A1/a A1'/b A2/ab"},
    // A file saved twice: a block fills its own copy's hole, not the other copy.
    {"a backup copy: the second holds part of the second copy", "A0 A1 A0 !A1 B0", "A1 B0",
     "A0/a A1/a A0/a A1/b+a B0/ab"},
    {"a backup copy: the second ends inside the first copy", "A0 !A1 A0 A1 B0", "A0 A1", "A0/ab A1/b+a A0/a A1/a B0/a"},
    // Blocks one recording missed without a trace: the same block after them is still one.
    {"a long stretch missed without a trace", "A0 A1 A2 A3 A4 A5 A6 B0", "A0 B0",
     "A0/ab A1/a A2/a A3/a A4/a A5/a A6/a B0/ab"},
    // What only one holds between two pairs goes in file order.
    {"blocks of one recording between another's", "A0 B1 C0", "A0 A1 B0 C0", "A0/ab A1/b B0/b B1/a C0/ab"},
    // A damaged place of two blocks, one of which the second holds: the other stays damaged after it.
    {"a damaged place split by a block read whole", "A0 !A1+!B0 B1", "A0 A1 B1", "A0/ab A1/b+a !B0a B1/ab"},
};

class PassAlignment : public ::testing::TestWithParam<Case> {};

TEST_P(PassAlignment, MergesTwoRecordings)
{
    const Case& c = GetParam();
    BlockTable table;
    std::vector<TapeSlot> first = places(table, c.first, 0);
    std::vector<TapeSlot> second = places(table, c.second, 1);
    EXPECT_EQ(written(table, merge_slots(table, std::move(first), std::move(second))), c.merged);
}

INSTANTIATE_TEST_SUITE_P(Table, PassAlignment, ::testing::ValuesIn(kCases), NamedByWhat());

// The first recording, merged into nothing, is itself.
TEST(PassAlignment, TheFirstRecordingIsTheMerge)
{
    BlockTable table;
    std::vector<TapeSlot> first = places(table, "? A0 !A1 A2 ?", 0);
    EXPECT_EQ(written(table, merge_slots(table, {}, std::move(first))), "?a A0/a !A1a A2/a ?a");
}

}  // namespace
