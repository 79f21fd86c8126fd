#include "tape/pass_alignment.h"

#include <algorithm>
#include <limits>

namespace {
// What pairing two places is worth.
constexpr int kSameBlock = 8;          // a block read whole in both
constexpr int kBlockForItsDamage = 8;  // a block, and a damaged block of its name and number
constexpr int kDamageForDamage = 1;    // a damaged block in both: they mark the same place
// A block, and a damaged block whose header was not read: little, as noise
// in the gaps is such a block too. Two of these across each other must be
// worth less than the block they would make two of (kSameBlock less two
// unpaired places): else noise before a file in one recording and after it
// in another would have the file written twice.
constexpr int kBlockForDamage = 1;
// A place left unpaired between two pairs costs this: without it, a block
// would pair with the same block of a backup copy far away rather than fill
// the damaged place of its own copy. Before the first pair and after the
// last it costs nothing, as a recording may begin and end anywhere.
constexpr int kUnpaired = 2;
static_assert(2 * kBlockForDamage < kSameBlock - 2 * kUnpaired);
constexpr int kCannotPair = std::numeric_limits<int>::min();

enum Step : uint8_t { kPair = 0, kMergedOnly = 1, kPassOnly = 2 };

// One step of the alignment: a pair, or a place of one side alone (-1 on the other).
struct Column {
    long merged;
    long pass;
};

// The step that reached each cell, two bits a cell: the table is the
// alignment's one large part, the product of the two lengths.
class Steps {
public:
    Steps(size_t rows, size_t columns) : columns_(columns), bits_((rows * columns + 3) / 4) {}
    void set(size_t row, size_t column, Step step)
    {
        const size_t at = row * columns_ + column;
        bits_[at / 4] = static_cast<uint8_t>(bits_[at / 4] | step << (at % 4 * 2));
    }
    Step get(size_t row, size_t column) const
    {
        const size_t at = row * columns_ + column;
        return static_cast<Step>(bits_[at / 4] >> (at % 4 * 2) & 3);
    }

private:
    size_t columns_;
    std::vector<uint8_t> bits_;
};

bool holds_header(const TapeSlot& slot, int32_t header)
{
    return std::any_of(slot.damaged.begin(), slot.damaged.end(),
                       [&](const DamagedReading& d) { return d.header == header; });
}

int pair_score(const TapeSlot& a, const TapeSlot& b)
{
    const bool a_whole = slot_is_whole(a);
    const bool b_whole = slot_is_whole(b);
    if (a_whole && b_whole)
        return a.content == b.content ? kSameBlock : kCannotPair;
    if (!a_whole && !b_whole)
        return kDamageForDamage;
    const TapeSlot& whole = a_whole ? a : b;
    const TapeSlot& damaged = a_whole ? b : a;
    if (holds_header(damaged, whole.header))
        return kBlockForItsDamage;
    if (holds_header(damaged, kNoBlock))
        return kBlockForDamage;
    return kCannotPair;  // damaged blocks of other names and numbers
}

using Run = std::vector<TapeSlot*>;

std::vector<Column> align(const Run& merged, const Run& pass, int unpaired_cost)
{
    const size_t n = merged.size();
    const size_t m = pass.size();
    Steps steps(n + 1, m + 1);
    // Scores of the row above and of this one; row 0 and column 0 are places before any pair: free.
    std::vector<int> above(m + 1, 0);
    std::vector<int> row(m + 1, 0);
    std::vector<int> last_column(n + 1, 0);
    for (size_t j = 1; j <= m; ++j)
        steps.set(0, j, kPassOnly);
    for (size_t i = 1; i <= n; ++i) {
        row[0] = 0;
        steps.set(i, 0, kMergedOnly);
        for (size_t j = 1; j <= m; ++j) {
            int score = above[j] - unpaired_cost;
            Step step = kMergedOnly;
            const int pair = pair_score(*merged[i - 1], *pass[j - 1]);
            if (pair != kCannotPair && above[j - 1] + pair >= score) {
                score = above[j - 1] + pair;
                step = kPair;
            }
            if (row[j - 1] - unpaired_cost > score) {
                score = row[j - 1] - unpaired_cost;
                step = kPassOnly;
            }
            row[j] = score;
            steps.set(i, j, step);
        }
        last_column[i] = row[m];
        std::swap(above, row);
    }

    // Places after the last pair are free too: the alignment ends at the best
    // cell of the last row or column. Of equal ones, the one that pairs both
    // to their ends; then the one where the recording ends earliest, so that
    // a recording of the first part of a tape that holds a file twice fills
    // the first copy.
    size_t end_i = n;
    size_t end_j = m;
    int best = above[m];
    for (size_t i = 0; i < n; ++i) {
        if (last_column[i] > best) {
            best = last_column[i];
            end_i = i;
        }
    }
    for (size_t j = m; j-- > 0;) {
        if (above[j] > best) {
            best = above[j];
            end_i = n;
            end_j = j;
        }
    }

    std::vector<Column> columns;
    for (size_t i = n; i > end_i; --i)
        columns.push_back({static_cast<long>(i - 1), -1});
    for (size_t j = m; j > end_j; --j)
        columns.push_back({-1, static_cast<long>(j - 1)});
    size_t i = end_i;
    size_t j = end_j;
    while (i > 0 || j > 0) {
        const Step step = i == 0 ? kPassOnly : j == 0 ? kMergedOnly : steps.get(i, j);
        if (step == kPair)
            columns.push_back({static_cast<long>(--i), static_cast<long>(--j)});
        else if (step == kMergedOnly)
            columns.push_back({static_cast<long>(--i), -1});
        else
            columns.push_back({-1, static_cast<long>(--j)});
    }
    std::reverse(columns.begin(), columns.end());
    return columns;
}

// Puts places of one side alone, between the same two pairs, in tape order:
// each side's order kept, a block after the earlier blocks of its file on
// the other side, and otherwise the merge's places first.
void interleave(const BlockTable& table, const Run& merged_only, const Run& pass_only, std::vector<TapeSlot>& out)
{
    size_t x = 0;
    size_t y = 0;
    const auto any_precedes = [&table](const Run& side, size_t from, const TapeSlot& other) {
        const int32_t header = slot_header(other);
        return std::any_of(side.begin() + static_cast<long>(from), side.end(),
                           [&](const TapeSlot* s) { return table.header_precedes(slot_header(*s), header); });
    };
    while (x < merged_only.size() && y < pass_only.size()) {
        const bool pass_first =
            any_precedes(pass_only, y, *merged_only[x]) && !any_precedes(merged_only, x, *pass_only[y]);
        out.push_back(std::move(pass_first ? *pass_only[y++] : *merged_only[x++]));
    }
    for (; x < merged_only.size(); ++x)
        out.push_back(std::move(*merged_only[x]));
    for (; y < pass_only.size(); ++y)
        out.push_back(std::move(*pass_only[y]));
}

// A block read whole, paired with a damaged place: the damaged blocks that
// may be it (its header, or none read) were read again whole; those of
// other headers stay damaged places before or after it, in their order.
void fill_damaged(TapeSlot whole, TapeSlot damaged, std::vector<TapeSlot>& out)
{
    TapeSlot before;
    TapeSlot after;
    bool read_again = false;
    for (const DamagedReading& d : damaged.damaged) {
        const bool may_be_it = d.header == whole.header || d.header == kNoBlock;
        if (may_be_it && after.damaged.empty()) {
            whole.damaged.push_back(d);
            read_again = true;
        } else {
            (read_again ? after : before).damaged.push_back(d);
        }
    }
    if (!before.damaged.empty())
        out.push_back(std::move(before));
    out.push_back(std::move(whole));
    if (!after.damaged.empty())
        out.push_back(std::move(after));
}

void pair_into(TapeSlot merged, TapeSlot pass, std::vector<TapeSlot>& out)
{
    if (slot_is_whole(merged) == slot_is_whole(pass)) {
        // The merge's reading stays the one written: the first recording's, when it had one, unless
        // that was repaired and this one was read whole.
        if (merged.repaired_from > 0 && pass.repaired_from == 0 && slot_is_whole(pass)) {
            merged.bytes = std::move(pass.bytes);
            merged.repaired_from = 0;
            merged.bytes_by_vote = 0;
        }
        merged.readings.insert(merged.readings.end(), pass.readings.begin(), pass.readings.end());
        merged.damaged.insert(merged.damaged.end(), pass.damaged.begin(), pass.damaged.end());
        out.push_back(std::move(merged));
    } else if (slot_is_whole(merged)) {
        fill_damaged(std::move(merged), std::move(pass), out);
    } else {
        fill_damaged(std::move(pass), std::move(merged), out);
    }
}

// Merges two runs that lie between the same places (or before the first,
// or after the last). Between the pairs of the alignment, what is left is
// aligned again with no cost for unpaired places: the same block met again
// there, after a stretch that one recording missed without a trace, is one
// block and must not be written twice.
void merge_runs(const BlockTable& table, const Run& merged, const Run& pass, int unpaired_cost,
                std::vector<TapeSlot>& out)
{
    Run merged_only;
    Run pass_only;
    const auto put_unpaired = [&] {
        if (unpaired_cost > 0 && !merged_only.empty() && !pass_only.empty())
            merge_runs(table, merged_only, pass_only, 0, out);
        else
            interleave(table, merged_only, pass_only, out);
        merged_only.clear();
        pass_only.clear();
    };
    for (const Column& c : align(merged, pass, unpaired_cost)) {
        if (c.merged >= 0 && c.pass >= 0) {
            put_unpaired();
            pair_into(std::move(*merged[static_cast<size_t>(c.merged)]), std::move(*pass[static_cast<size_t>(c.pass)]),
                      out);
        } else if (c.merged >= 0) {
            merged_only.push_back(merged[static_cast<size_t>(c.merged)]);
        } else {
            pass_only.push_back(pass[static_cast<size_t>(c.pass)]);
        }
    }
    put_unpaired();
}
}  // namespace

std::vector<TapeSlot> merge_slots(const BlockTable& table, std::vector<TapeSlot> merged, std::vector<TapeSlot> pass)
{
    Run merged_run;
    Run pass_run;
    for (TapeSlot& slot : merged)
        merged_run.push_back(&slot);
    for (TapeSlot& slot : pass)
        pass_run.push_back(&slot);
    std::vector<TapeSlot> out;
    out.reserve(merged.size() + pass.size());
    merge_runs(table, merged_run, pass_run, kUnpaired, out);
    return out;
}
